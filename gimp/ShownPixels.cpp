/*
 * Produces the pixels a plug-in is handed by letting GIMP composite them. Both readers work on a
 * throwaway duplicate of the image, because hiding and merging layers would otherwise alter the
 * user's own. They prepare which layers are visible, then share one step that merges these into a
 * fixed rectangle and reads the result. A drawable that is no layer skips all this and is read
 * directly.
 */
#include "gimp/ShownPixels.h"

#include "gimp/LayerPixels.h"

namespace {

// The type must suit the image's base type for the layer to be inserted, and needs alpha so that
// uncovered pixels stay transparent.
GimpImageType WithAlpha(GimpImageBaseType base) {
  switch (base) {
    case GIMP_GRAY:
      return GIMP_GRAYA_IMAGE;
    case GIMP_INDEXED:
      return GIMP_INDEXEDA_IMAGE;
    default:
      return GIMP_RGBA_IMAGE;
  }
}

// A copy of `image` to composite in, without undo; deleted when it goes.
struct Scratch {
  // Holds -1 when the duplication failed; callers test for it before use.
  gint32 image;
  explicit Scratch(gint32 of) : image(gimp_image_duplicate(of)) {
    if (image != -1) gimp_image_undo_disable(image);
  }
  ~Scratch() {
    if (image != -1) gimp_image_delete(image);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// Counts top-level layers only, a group as one; the returned id array is the caller's to free.
gint TopLayerCount(gint32 image) {
  gint n = 0;
  g_free(gimp_image_get_layers(image, &n));
  return n;
}

// Composites the visible layers of `scratch` over a transparent layer of the
// rectangle, which the merged layer then covers exactly: a single visible
// layer would otherwise come back from the merge as it is, mask, opacity,
// size and all.
bool Composite(gint32 scratch, gint x, gint y, gint w, gint h, HostPicture& picture, HostPlacement& placement,
               std::string& error) {
  const gint32 base =
      gimp_layer_new(scratch, "agif", w, h, WithAlpha(gimp_image_base_type(scratch)), 100, GIMP_LAYER_MODE_NORMAL);
  // Position 0 is the top, so the count itself is the place below all others: with 3 layers at 0
  // to 2, the base goes in at 3.
  if (base == -1 || !gimp_image_insert_layer(scratch, base, 0, TopLayerCount(scratch))) {
    error = "agif-gimp: the picture cannot be composited";
    return false;
  }
  // The offsets must be set before the merge, which clips to the bottom layer's rectangle.
  gimp_layer_set_offsets(base, x, y);
  const gint32 merged = gimp_image_merge_visible_layers(scratch, GIMP_CLIP_TO_BOTTOM_LAYER);
  if (merged == -1) {
    error = "agif-gimp: the visible layers cannot be merged";
    return false;
  }
  // The merged layer lives in the scratch image, so its pixels are read before the caller's
  // Scratch deletes it.
  return ReadLayer(scratch, merged, picture, placement, error);
}

}  // namespace

std::string LayerName(gint32 drawable) {
  gchar* name = gimp_item_get_name(drawable);
  std::string text = std::string("Layer \"") + (name != nullptr ? name : "") + "\"";
  g_free(name);
  return text;
}

bool ReadCanvas(gint32 image, HostPicture& picture, HostPlacement& placement, std::string& error) {
  Scratch scratch(image);
  if (scratch.image == -1) {
    error = "agif-gimp: the image cannot be copied to composite its canvas";
    return false;
  }
  return Composite(scratch.image, 0, 0, gimp_image_width(image), gimp_image_height(image), picture, placement, error);
}

bool ReadShownLayer(gint32 image, gint32 drawable, HostPicture& picture, HostPlacement& placement, std::string& error) {
  if (!gimp_item_is_layer(drawable)) return ReadLayer(image, drawable, picture, placement, error);
  if (!gimp_item_get_visible(drawable)) {
    error = LayerName(drawable) +
            " is hidden, so it would add a frame that GIMP does not show; show the layer (its eye in the Layers "
            "dialog) or pick another";
    return false;
  }
  Scratch scratch(image);
  if (scratch.image == -1) {
    error = "agif-gimp: the image cannot be copied to composite the layer";
    return false;
  }
  // The layer alone, at the top, over nothing.
  gint n = 0;
  gint32* layers = gimp_image_get_layers(scratch.image, &n);
  // Hiding the top level is enough, as the children of a hidden group are not shown either.
  for (gint i = 0; i < n; ++i) gimp_item_set_visible(layers[i], FALSE);
  g_free(layers);
  // Copied from the user's image, so there is no need to find its twin in the duplicate. Parent 0
  // puts it outside any group, whose opacity and mask then do not apply.
  const gint32 copy = gimp_layer_new_from_drawable(drawable, scratch.image);
  if (copy == -1 || !gimp_image_insert_layer(scratch.image, copy, 0, 0)) {
    error = "agif-gimp: the layer cannot be copied to composite it";
    return false;
  }
  gimp_item_set_visible(copy, TRUE);
  gint x = 0, y = 0;
  gimp_drawable_offsets(drawable, &x, &y);
  // The rectangle is the layer's own, not the canvas, so parts beyond the canvas edge are kept.
  return Composite(scratch.image, x, y, gimp_drawable_width(drawable), gimp_drawable_height(drawable), picture,
                   placement, error);
}
