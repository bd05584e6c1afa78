#include "gimp/LayerPixels.h"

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

}  // namespace

bool ReadLayer(gint32 image, gint32 drawable, HostPicture& picture, HostPlacement& placement, std::string& error) {
  PixelLayout layout = PIXELS_RGB;
  if (!gimp_item_is_drawable(drawable) || !LayoutOf(gimp_drawable_type(drawable), layout)) {
    error = "the active drawable is not an RGB, grey or indexed layer";
    return false;
  }
  const gint width = gimp_drawable_width(drawable);
  const gint height = gimp_drawable_height(drawable);
  gint offsetX = 0, offsetY = 0;
  gimp_drawable_offsets(drawable, &offsetX, &offsetY);
  const gint imageHeight = gimp_image_height(image);
  // GIMP measures from the top; the host's offsets run from the picture's
  // bottom, and the dialog's y is baseHeight - offsetY - height - 1: one row
  // less is handed over, so that the cell's y is the layer's own top row.
  placement.offsetX = offsetX;
  placement.offsetY = imageHeight - offsetY - height - 1;
  placement.baseHeight = imageHeight;

  std::vector<uint8_t> colormap;
  gint numColors = 0;
  if (layout == PIXELS_INDEXED || layout == PIXELS_INDEXEDA) {
    guchar* map = gimp_image_get_colormap(image, &numColors);
    if (map != nullptr) colormap.assign(map, map + 3 * numColors);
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
  if (size_t(handle->bpp) != PixelLayoutBytes(layout)) {
    gimp_drawable_detach(handle);
    error = "the active drawable has " + std::to_string(handle->bpp) + " bytes a pixel, not the " +
            std::to_string(PixelLayoutBytes(layout)) + " its type says";
    return false;
  }
  std::vector<uint8_t> rows(size_t(width) * size_t(height) * handle->bpp);
  GimpPixelRgn region;
  gimp_pixel_rgn_init(&region, handle, 0, 0, width, height, FALSE, FALSE);
  gimp_pixel_rgn_get_rect(&region, rows.data(), 0, 0, width, height);
  gimp_drawable_detach(handle);
#pragma GCC diagnostic pop
  return ToHostPicture(rows.data(), width, height, layout, colormap.empty() ? nullptr : colormap.data(), numColors,
                       placement.transparentColor, picture, error);
}
