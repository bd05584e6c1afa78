#include "gimp/LayerPixels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/call/HostPixels.h"

namespace {

bool LayoutOf(GimpImageType type, PixelLayout& layout) {
  switch (type) {
    case GIMP_RGB_IMAGE:
      layout = PIXELS_RGB;
      return true;
    case GIMP_RGBA_IMAGE:
      layout = PIXELS_RGBA;
      return true;
    case GIMP_GRAY_IMAGE:
      layout = PIXELS_GRAY;
      return true;
    case GIMP_GRAYA_IMAGE:
      layout = PIXELS_GRAYA;
      return true;
    case GIMP_INDEXED_IMAGE:
      layout = PIXELS_INDEXED;
      return true;
    case GIMP_INDEXEDA_IMAGE:
      layout = PIXELS_INDEXEDA;
      return true;
  }
  return false;
}

// A drawable's pixels in its own layout, top row first.
struct DrawableRows {
  PixelLayout layout = PIXELS_RGB;
  gint width = 0, height = 0;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> colormap;  // indexed layouts
  gint numColors = 0;
};

bool ReadRows(gint32 image, gint32 drawable, DrawableRows& out, std::string& error) {
  if (!gimp_item_is_drawable(drawable) || !LayoutOf(gimp_drawable_type(drawable), out.layout)) {
    error = "the active drawable is not an RGB, grey or indexed layer";
    return false;
  }
  out.width = gimp_drawable_width(drawable);
  out.height = gimp_drawable_height(drawable);
  if (out.layout == PIXELS_INDEXED || out.layout == PIXELS_INDEXEDA) {
    guchar* map = gimp_image_get_colormap(image, &out.numColors);
    if (map != nullptr) out.colormap.assign(map, map + 3 * out.numColors);
    g_free(map);
  }
  // The pixel-region calls read a layer in a few milliseconds; the buffer
  // calls would first spend half a second starting GEGL in this process.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GimpDrawable* handle = gimp_drawable_get(drawable);
  if (handle == nullptr) {
    error = "the active drawable cannot be read";
    return false;
  }
  const size_t bytes = PixelLayoutBytes(out.layout);
  if (size_t(handle->bpp) != bytes) {
    gimp_drawable_detach(handle);
    error = "the active drawable has " + std::to_string(handle->bpp) + " bytes a pixel, not the " +
            std::to_string(bytes) + " its type says";
    return false;
  }
  out.rows.resize(size_t(out.width) * size_t(out.height) * bytes);
  GimpPixelRgn region;
  gimp_pixel_rgn_init(&region, handle, 0, 0, out.width, out.height, FALSE, FALSE);
  gimp_pixel_rgn_get_rect(&region, out.rows.data(), 0, 0, out.width, out.height);
  gimp_drawable_detach(handle);
#pragma GCC diagnostic pop
  return true;
}

// A layer mask's values, top row first (one byte a pixel).
bool ReadMask(gint32 mask, gint width, gint height, std::vector<uint8_t>& values) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GimpDrawable* handle = gimp_drawable_get(mask);
  if (handle == nullptr) return false;
  const bool one = handle->bpp == 1 && gint(handle->width) == width && gint(handle->height) == height;
  if (one) {
    values.resize(size_t(width) * size_t(height));
    GimpPixelRgn region;
    gimp_pixel_rgn_init(&region, handle, 0, 0, width, height, FALSE, FALSE);
    gimp_pixel_rgn_get_rect(&region, values.data(), 0, 0, width, height);
  }
  gimp_drawable_detach(handle);
#pragma GCC diagnostic pop
  return one;
}

}  // namespace

bool ReadLayer(gint32 image, gint32 drawable, HostPicture& picture, HostPlacement& placement, std::string& error) {
  DrawableRows read;
  if (!ReadRows(image, drawable, read, error)) return false;
  gint offsetX = 0, offsetY = 0;
  gimp_drawable_offsets(drawable, &offsetX, &offsetY);
  const gint imageHeight = gimp_image_height(image);
  // GIMP measures from the top; the host's offsets run from the picture's
  // bottom, and the dialog's y is baseHeight - offsetY - height - 1: one row
  // less is handed over, so that the cell's y is the layer's own top row.
  placement.offsetX = offsetX;
  placement.offsetY = imageHeight - offsetY - read.height - 1;
  placement.baseHeight = imageHeight;
  return ToHostPicture(read.rows.data(), read.width, read.height, read.layout,
                       read.colormap.empty() ? nullptr : read.colormap.data(), read.numColors,
                       placement.transparentColor, picture, error);
}

bool ReadDrawableRgba(gint32 image, gint32 drawable, LayerPixels& layer, bool shown, std::string& error) {
  DrawableRows read;
  if (!ReadRows(image, drawable, read, error)) return false;
  gimp_drawable_offsets(drawable, &layer.x, &layer.y);
  layer.width = read.width, layer.height = read.height;
  layer.rgba = ToRgba(read.rows.data(), read.width, read.height, read.layout,
                      read.colormap.empty() ? nullptr : read.colormap.data(), read.numColors);
  if (!shown || !gimp_item_is_layer(drawable)) return true;
  // Opacity and mask scale the alpha, as GIMP draws the layer alone.
  const unsigned opacity = unsigned(std::lround(std::clamp(gimp_layer_get_opacity(drawable), 0.0, 100.0) * 2.55));
  std::vector<uint8_t> mask;
  const gint32 maskId = gimp_layer_get_mask(drawable);
  const bool masked = maskId != -1 && gimp_layer_get_apply_mask(drawable) &&
                      ReadMask(maskId, read.width, read.height, mask);
  if (opacity == 255 && !masked) return true;
  for (size_t i = 0, n = size_t(read.width) * size_t(read.height); i < n; ++i) {
    unsigned alpha = (layer.rgba[4 * i + 3] * opacity + 127) / 255;
    if (masked) alpha = (alpha * mask[i] + 127) / 255;
    layer.rgba[4 * i + 3] = uint8_t(alpha);
  }
  return true;
}
