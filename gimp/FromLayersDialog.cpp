/*
 * Shows the modal dialog for making a GIF of an image's layers and copies its fields back into the
 * caller's entries. RunFromLayersDialog fills the widgets from the entries, runs the dialog, and
 * reads the widgets only after OK and before destroying them. Browse runs in between, when its
 * button is clicked, and reaches the same widgets through a pointer to the Widgets on
 * RunFromLayersDialog's stack. What it picks goes into the file field, so the final read takes a
 * typed and a chosen name alike.
 */
#include "gimp/FromLayersDialog.h"

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <string>

#include "gimp/GifName.h"
#include "gimp/Procedures.h"

namespace {

// Shared by RunFromLayersDialog and Browse. The widgets belong to the dialog and end with it, so
// no pointer here may be used once it is destroyed.
struct Widgets {
  std::string imageFolder;  // where a name without a folder goes
  GtkWidget* dialog = nullptr;
  GtkWidget* file = nullptr;
  GtkWidget* loops = nullptr;
  GtkWidget* delay = nullptr;
  GtkWidget* disposal = nullptr;
  GtkWidget* colors = nullptr;
  GtkWidget* shared = nullptr;
  GtkWidget* more = nullptr;
};

// Lays out one line of the three-column table. Without `beside` the field stretches over columns 1
// and 2; with it the field keeps column 1 and `beside` takes column 2. The label's underlined
// letter moves the focus to the field.
void Row(GtkWidget* table, int row, const char* label, GtkWidget* field, const char* tooltip,
         GtkWidget* beside = nullptr) {
  GtkWidget* text = gtk_label_new_with_mnemonic(label);
  gtk_misc_set_alignment(GTK_MISC(text), 0.0f, 0.5f);
  gtk_label_set_mnemonic_widget(GTK_LABEL(text), field);
  gtk_table_attach(GTK_TABLE(table), text, 0, 1, guint(row), guint(row + 1), GTK_FILL, GTK_FILL, 0, 0);
  gtk_table_attach(GTK_TABLE(table), field, 1, beside ? 2 : 3, guint(row), guint(row + 1),
                   GtkAttachOptions(GTK_EXPAND | GTK_FILL), GTK_FILL, 0, 0);
  if (beside) gtk_table_attach(GTK_TABLE(table), beside, 2, 3, guint(row), guint(row + 1), GTK_FILL, GTK_FILL, 0, 0);
  gtk_widget_set_tooltip_text(field, tooltip);
}

// A whole-number field that steps by 1 and refuses typed letters; Enter in it presses the dialog's
// default button, OK.
GtkWidget* Spin(double low, double high, double value) {
  GtkWidget* spin = gtk_spin_button_new_with_range(low, high, 1);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);
  gtk_entry_set_activates_default(GTK_ENTRY(spin), TRUE);
  return spin;
}

// The chooser starts at the file the field names and puts its choice there.
void Browse(GtkWidget*, gpointer data) {
  Widgets* w = static_cast<Widgets*>(data);
  GtkWidget* chooser = gtk_file_chooser_dialog_new("Save the GIF as", GTK_WINDOW(w->dialog),
                                                   GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_CANCEL,
                                                   GTK_RESPONSE_CANCEL, GTK_STOCK_SAVE, GTK_RESPONSE_ACCEPT, nullptr);
  // The chooser itself asks before it accepts the name of an existing file.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  // Where the GIF would go: a name without a folder beside the image.
  const std::string current = gtk_entry_get_text(GTK_ENTRY(w->file));
  // With an empty field the chooser keeps the folder and name GTK starts it with.
  if (!current.empty()) {
    // With a.gif in the field and /home/me as the image's folder, the chooser opens in /home/me
    // and offers a.gif.
    const std::string full = FullGifPath(GifNameIn(FileNameOf(current.c_str()), w->imageFolder));
    gchar* folder = g_path_get_dirname(full.c_str());
    // Taken from the field's text, not from `full`, because the chooser wants the offered name in
    // UTF-8, as the field holds it.
    gchar* base = g_path_get_basename(current.c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), base);
    g_free(folder);
    g_free(base);
  }
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    // The chooser returns the name in the file system's encoding, while the field holds UTF-8. A
    // name that cannot be converted gives null and leaves the field as it was.
    gchar* text = chosen ? g_filename_to_utf8(chosen, -1, nullptr, nullptr, nullptr) : nullptr;
    if (text != nullptr) gtk_entry_set_text(GTK_ENTRY(w->file), text);
    g_free(text);
    g_free(chosen);
  }
  gtk_widget_destroy(chooser);
}

}  // namespace

bool RunFromLayersDialog(FromLayersEntries& entries, const char* title, const std::string& imageFolder) {
  Widgets w;
  w.imageFolder = imageFolder;
  // No help pages of its own: the tooltips say what each field means.
  w.dialog = gimp_dialog_new(title, "agif-from-layers", nullptr, GtkDialogFlags(0), gimp_standard_help_func, nullptr,
                             GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_OK, GTK_RESPONSE_OK,
                             nullptr);
  // Keeps the dialog above GIMP's window although it belongs to another process.
  gimp_window_set_transient(GTK_WINDOW(w.dialog));
  gtk_dialog_set_default_response(GTK_DIALOG(w.dialog), GTK_RESPONSE_OK);
  GtkWidget* table = gtk_table_new(7, 3, FALSE);
  gtk_container_set_border_width(GTK_CONTAINER(table), 12);
  gtk_table_set_row_spacings(GTK_TABLE(table), 6);
  gtk_table_set_col_spacings(GTK_TABLE(table), 6);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(w.dialog))), table, TRUE, TRUE, 0);

  w.file = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(w.file), entries.file.c_str());
  gtk_entry_set_width_chars(GTK_ENTRY(w.file), 40);
  gtk_entry_set_activates_default(GTK_ENTRY(w.file), TRUE);
  GtkWidget* browse = gtk_button_new_with_mnemonic("_Browse...");
  // The handler gets the address of a local. That holds because the dialog is destroyed before
  // this function returns, so no click can come later.
  g_signal_connect(browse, "clicked", G_CALLBACK(Browse), &w);
  Row(table, 0, "_File name:", w.file,
      "The GIF to write; a name without a folder goes beside the image", browse);
  w.loops = Spin(-1, 65535, entries.loops);
  Row(table, 1, "_Loops:", w.loops, "How many times the animation repeats: -1 or 0 repeats it for ever (-1 to 65535)");
  // 655350 ms is 65535 hundredths of a second, the most a GIF's 16-bit delay can hold.
  w.delay = Spin(0, 655350, entries.delayMs);
  Row(table, 2, "_Delay (ms):", w.delay,
      "How long a frame shows, in milliseconds, where its layer's name gives no (NNNms) (0 to 655350)");
  w.disposal = gtk_combo_box_new_text();
  gtk_combo_box_append_text(GTK_COMBO_BOX(w.disposal), "Combine: drawn over the frame before");
  gtk_combo_box_append_text(GTK_COMBO_BOX(w.disposal), "Replace: one frame a layer");
  // The order of the two texts above matters: index 1 means replace, here and when the choice is
  // read back.
  gtk_combo_box_set_active(GTK_COMBO_BOX(w.disposal), entries.replace ? 1 : 0);
  Row(table, 3, "Layers without _tag:", w.disposal,
      "How a layer whose name gives neither (combine) nor (replace) goes when the next one comes");
  w.colors = Spin(4, 256, entries.maxColors);
  Row(table, 4, "_Max colors:", w.colors, "The most colours a frame keeps (4 to 256)");
  w.shared = gtk_check_button_new_with_mnemonic("One _palette for every frame");
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.shared), entries.sharedPalette);
  // Not laid out by Row, since the button carries its own label; it takes row 5 from column 1 to
  // the edge.
  gtk_table_attach(GTK_TABLE(table), w.shared, 1, 3, 5, 6, GTK_FILL, GTK_FILL, 0, 0);
  gtk_widget_set_tooltip_text(w.shared, "Every frame takes the same colours (--shared-palette)");
  w.more = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(w.more), entries.more.c_str());
  gtk_entry_set_activates_default(GTK_ENTRY(w.more), TRUE);
  Row(table, 6, "More _options:", w.more,
      "Further agif build options, as on its command line (for example --fps 12 --resize 320x --dither 0.5)");

  gtk_widget_show_all(w.dialog);
  const bool ok = gimp_dialog_run(GIMP_DIALOG(w.dialog)) == GTK_RESPONSE_OK;
  // On Cancel, or when the window is closed, the caller's entries stay as they were.
  if (ok) {
    entries.file = gtk_entry_get_text(GTK_ENTRY(w.file));
    entries.loops = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(w.loops));
    entries.delayMs = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(w.delay));
    entries.replace = gtk_combo_box_get_active(GTK_COMBO_BOX(w.disposal)) == 1;
    entries.maxColors = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(w.colors));
    entries.sharedPalette = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.shared));
    entries.more = gtk_entry_get_text(GTK_ENTRY(w.more));
  }
  // Only after the reads above: the text an entry returns is the widget's own memory.
  gtk_widget_destroy(w.dialog);
  return ok;
}
