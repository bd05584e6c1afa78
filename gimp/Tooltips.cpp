/*
 * Attaches help texts to a dialog's fields by walking its widget tree from the window down. Each
 * widget's control id, stored on it as object data, is looked up in one table that serves both
 * dialogs.
 */
#include "gimp/Tooltips.h"

#include "host/call/DialogControls.h"
#include "pm/gtk/DialogWindow.h"

namespace {

struct Tooltip {
  unsigned id;
  const char* text;
};

constexpr const char* kDelay = "Delay in milliseconds, 0 to 655350; the GIF keeps hundredths of a second";
constexpr const char* kMaxColors = "Colours of the frame, 4 to 256; blank: 256";

// Ids of both dialogs share this table and the first match wins, so an id must mean the same field
// wherever it occurs.
const Tooltip kTooltips[] = {
    {kStillFile, "The GIF file to write; a name without a folder means the image's own folder"},
    {kStillFrames, "Number of frames of the animation, 2 to 99"},
    {kStillLoops, "How often the animation repeats; -1 for ever"},
    {kStillDelay, kDelay},
    {kMotionDelay, kDelay},
    {kStillPalette, "A named palette (PALETTE/NAME.PAL) for the transparent colour; blank for none"},
    {kStillTransparentIndex, "The palette entry shown as transparent, 0 to 199; needs a palette"},
    {kStillMaxColors, kMaxColors},
    {kMotionMaxColors, kMaxColors},
    {kStillSizeW, "Width limit in pixels: only the left columns of every frame are kept; blank: all"},
    {kStillSizeH, "Height limit in pixels: only the top rows of every frame are kept; blank: all"},
    {kMotionX, "The cell's left edge in pixels from the left of frame 1; may be negative"},
    {kMotionY, "The cell's top edge in pixels from the top of frame 1; may be negative"},
};

// The signature is that of a GtkCallback, so the function can pass itself on to the children. A
// widget without the stored key yields id 0 and gets no text, but its children are still visited.
void Give(GtkWidget* widget, gpointer) {
  const unsigned id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), kGtkControlIdKey));
  if (const char* text = id != 0 ? FieldTooltip(id) : nullptr) gtk_widget_set_tooltip_text(widget, text);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), Give, nullptr);
}

}  // namespace

const char* FieldTooltip(unsigned id) {
  for (const Tooltip& t : kTooltips)
    if (t.id == id) return t.text;
  return nullptr;
}

void AddTooltips(GtkWindow* window) { Give(GTK_WIDGET(window), nullptr); }
