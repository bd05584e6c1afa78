#include "pm/gtk/DialogWindow.h"

#include <algorithm>

#include "pm/terminal/Focus.h"

namespace {

// Dialog units to pixels. The templates are in units of a quarter of a
// character's width and an eighth of its height; GTK's widgets need a little
// more height than the original controls had, so rows are spread a little.
constexpr double kUnitX = 3.0;
constexpr double kUnitY = 2.6;
constexpr int kMinFieldHeight = 26;  // an entry field or spin button fully shown

bool HasMnemonic(const std::string& raw) {
  size_t tilde = raw.find('~');
  return tilde != std::string::npos && tilde + 1 < raw.size();
}

int PixelX(SHORT units) { return int(units * kUnitX + 0.5); }
int PixelY(SHORT units) { return int(units * kUnitY + 0.5); }

std::string MleText(GtkWidget* view) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

// The widget shows what the dialog holds (the dialog's procedure may have
// changed a field since the person last saw it).
void ShowControl(GtkWidget* w, const PmControlView& c) {
  switch (c.kind) {
    case PM_ENTRYFIELD:
      if (c.textLimit > 0) gtk_entry_set_max_length(GTK_ENTRY(w), c.textLimit);
      if (c.text != gtk_entry_get_text(GTK_ENTRY(w))) gtk_entry_set_text(GTK_ENTRY(w), c.text.c_str());
      break;
    case PM_MLE:
      if (c.text != MleText(w))
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), c.text.c_str(), int(c.text.size()));
      break;
    case PM_SPINBUTTON:
      gtk_spin_button_set_range(GTK_SPIN_BUTTON(w), c.spinLow, c.spinHigh);
      if (c.textLimit > 0) gtk_entry_set_max_length(GTK_ENTRY(w), c.textLimit);
      if (c.text != gtk_entry_get_text(GTK_ENTRY(w))) {
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(w), c.spinValue);
        gtk_entry_set_text(GTK_ENTRY(w), c.text.c_str());
      }
      break;
    case PM_CHECKBOX:
    case PM_RADIOBUTTON:
      if (bool(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w))) != (c.checked != 0))
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), c.checked != 0);
      break;
    default:
      break;
  }
}

// What the person has done to the widgets goes into the dialog, field by
// field, as typing and clicking would.
void TakeControl(HWND hwnd, GtkWidget* w, const PmControlView& c) {
  switch (c.kind) {
    case PM_ENTRYFIELD: {
      std::string text = gtk_entry_get_text(GTK_ENTRY(w));
      if (text != c.text) PmUserTypeText(hwnd, c.id, text.c_str());
      break;
    }
    case PM_MLE: {
      std::string text = MleText(w);
      if (text != c.text) PmUserTypeText(hwnd, c.id, text.c_str());
      break;
    }
    case PM_SPINBUTTON: {
      gtk_spin_button_update(GTK_SPIN_BUTTON(w));  // typed text is held to the limits
      std::string text = gtk_entry_get_text(GTK_ENTRY(w));
      if (text != c.text) PmUserTypeText(hwnd, c.id, text.c_str());
      break;
    }
    case PM_CHECKBOX: {
      int active = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) ? 1 : 0;
      if (active != c.checked) PmUserSetCheck(hwnd, c.id, active);
      break;
    }
    case PM_RADIOBUTTON:
      if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) && !c.checked) PmUserClick(hwnd, c.id);
      break;
    default:
      break;
  }
}

GtkWidget* MakeControl(GtkDialogWindow& d, const PmDialogView& view, size_t index,
                       std::map<int, GtkWidget*>& radioGroups, const GtkDialogSignals& signals) {
  const PmControlView& c = view.controls[index];
  GtkWidget* w = nullptr;
  GtkWidget* placed = nullptr;
  switch (c.kind) {
    case PM_GROUPBOX: {
      w = gtk_frame_new(nullptr);
      GtkWidget* label = gtk_label_new_with_mnemonic(GtkMnemonicText(c.text).c_str());
      gtk_frame_set_label_widget(GTK_FRAME(w), label);
      break;
    }
    case PM_LABEL:
      w = gtk_label_new_with_mnemonic(GtkMnemonicText(c.text).c_str());
      gtk_misc_set_alignment(GTK_MISC(w), 0.0f, 0.5f);
      break;
    case PM_ENTRYFIELD:
      w = gtk_entry_new();
      gtk_entry_set_activates_default(GTK_ENTRY(w), TRUE);
      break;
    case PM_MLE: {
      w = gtk_text_view_new();
      gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(w), FALSE);  // Tab moves on, as at the terminal
      gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(w), (c.style & MLS_WORDWRAP) ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
      placed = gtk_scrolled_window_new(nullptr, nullptr);
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(placed), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
      gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(placed), GTK_SHADOW_IN);
      gtk_container_add(GTK_CONTAINER(placed), w);
      break;
    }
    case PM_SPINBUTTON:
      w = gtk_spin_button_new_with_range(c.spinLow, c.spinHigh, 1);
      gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(w), FALSE);
      gtk_entry_set_activates_default(GTK_ENTRY(w), TRUE);
      break;
    case PM_CHECKBOX:
      w = gtk_check_button_new_with_mnemonic(GtkMnemonicText(c.text).c_str());
      break;
    case PM_RADIOBUTTON: {
      int first = -1, last = -1;
      TermRadioGroup(view, int(index), first, last);
      GtkWidget* leader = radioGroups.count(first) ? radioGroups[first] : nullptr;
      w = leader != nullptr
              ? gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(leader), GtkMnemonicText(c.text).c_str())
              : gtk_radio_button_new_with_mnemonic(nullptr, GtkMnemonicText(c.text).c_str());
      if (leader == nullptr) radioGroups[first] = w;
      break;
    }
    case PM_PUSHBUTTON:
      w = gtk_button_new_with_mnemonic(GtkMnemonicText(c.text).c_str());
      g_signal_connect(w, "clicked", signals.clicked, signals.data);
      break;
  }
  if (placed == nullptr) placed = w;
  g_object_set_data(G_OBJECT(w), kGtkControlIdKey, GUINT_TO_POINTER(c.id));
  // Template rectangles run from the bottom-left corner; GTK's from the top-left.
  int width = PixelX(c.cx);
  int height = PixelY(c.cy);
  int top = PixelY(SHORT(view.cy - c.y - c.cy));
  if ((c.kind == PM_ENTRYFIELD || c.kind == PM_SPINBUTTON) && height < kMinFieldHeight) {
    top -= (kMinFieldHeight - height) / 2;
    height = kMinFieldHeight;
  }
  if (c.kind == PM_PUSHBUTTON || c.kind == PM_CHECKBOX || c.kind == PM_RADIOBUTTON || c.kind == PM_LABEL) {
    int grow = std::max(0, 24 - height);
    top -= grow / 2;
    height += grow;
  }
  gtk_widget_set_size_request(placed, width, height);
  gtk_fixed_put(GTK_FIXED(d.fixed), placed, PixelX(c.x), std::max(0, top));
  d.placed[c.id] = placed;
  return w;
}

}  // namespace

void GtkBuildDialogWindow(GtkDialogWindow& d, const PmDialogView& view, GtkWindow* outer,
                          const GtkDialogSignals& signals) {
  d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(d.window), view.title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(d.window), FALSE);
  gtk_window_set_modal(GTK_WINDOW(d.window), TRUE);
  // Over the dialog it opens from, else in the middle of the screen (the
  // host's own window may belong to another process, which GTK cannot centre on).
  gtk_window_set_position(GTK_WINDOW(d.window), outer != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  if (outer != nullptr) gtk_window_set_transient_for(GTK_WINDOW(d.window), outer);
  g_signal_connect(d.window, "delete-event", signals.deleted, signals.data);
  g_signal_connect(d.window, "key-press-event", signals.keyPressed, signals.data);
  d.fixed = gtk_fixed_new();
  gtk_widget_set_size_request(d.fixed, PixelX(view.cx), PixelY(view.cy));
  gtk_container_set_border_width(GTK_CONTAINER(d.window), 6);
  gtk_container_add(GTK_CONTAINER(d.window), d.fixed);

  std::map<int, GtkWidget*> radioGroups;
  std::vector<GtkWidget*> byIndex;
  for (size_t i = 0; i < view.controls.size(); ++i) {
    GtkWidget* w = MakeControl(d, view, i, radioGroups, signals);
    byIndex.push_back(w);
    const PmControlView& c = view.controls[i];
    // Several labels may share the id "none"; only controls the dialog can
    // name are looked up by id.
    if (c.kind != PM_LABEL || d.widgets.count(c.id) == 0) d.widgets[c.id] = w;
  }
  // A mnemonic on a label or group box moves to the control it names.
  for (size_t i = 0; i < view.controls.size(); ++i) {
    const PmControlView& c = view.controls[i];
    if ((c.kind != PM_LABEL && c.kind != PM_GROUPBOX) || !HasMnemonic(c.text)) continue;
    int target = TermMnemonicFocus(view, int(i));
    if (target < 0 || size_t(target) == i) continue;
    GtkWidget* label = c.kind == PM_LABEL ? byIndex[i] : gtk_frame_get_label_widget(GTK_FRAME(byIndex[i]));
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), byIndex[size_t(target)]);
  }
  // Tab goes from stop to stop as in the terminal front end; a radio group
  // is one stop.
  GList* chain = nullptr;
  int first = TermNextTabStop(view, -1, 1);
  for (int i = first; i >= 0;) {
    const PmControlView& c = view.controls[size_t(i)];
    if (c.kind == PM_RADIOBUTTON) {
      int gFirst = -1, gLast = -1;
      TermRadioGroup(view, i, gFirst, gLast);
      for (int r = gFirst; r <= gLast; ++r)
        if (view.controls[size_t(r)].kind == PM_RADIOBUTTON) chain = g_list_append(chain, d.placed[view.controls[size_t(r)].id]);
    } else {
      chain = g_list_append(chain, d.placed[c.id]);
    }
    int next = TermNextTabStop(view, i, 1);
    if (next <= i) break;  // wrapped around
    i = next;
  }
  gtk_container_set_focus_chain(GTK_CONTAINER(d.fixed), chain);
  g_list_free(chain);

  for (size_t i = 0; i < view.controls.size(); ++i) {
    const PmControlView& c = view.controls[i];
    if (c.kind == PM_PUSHBUTTON && (c.style & BS_DEFAULT) != 0) {
      gtk_widget_set_can_default(byIndex[i], TRUE);
      gtk_widget_grab_default(byIndex[i]);
    }
  }
  GtkShowFields(d, view);
  if (first >= 0) gtk_widget_grab_focus(byIndex[size_t(first)]);
}


void GtkTakeFields(HWND hwnd, const GtkDialogWindow& d) {
  PmDialogView view;
  if (!PmQueryDialogView(hwnd, &view)) return;
  for (const PmControlView& c : view.controls) {
    auto it = d.widgets.find(c.id);
    if (it != d.widgets.end()) TakeControl(hwnd, it->second, c);
  }
}

void GtkShowFields(const GtkDialogWindow& d, const PmDialogView& view) {
  for (const PmControlView& c : view.controls) {
    auto it = d.widgets.find(c.id);
    if (it != d.widgets.end()) ShowControl(it->second, c);
  }
}


// "C~reate" becomes GTK's "C_reate"; an underscore of the text stays one.
std::string GtkMnemonicText(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '_') {
      out += "__";
    } else if (raw[i] == '~' && i + 1 < raw.size()) {
      out += '_';
    } else {
      out += raw[i];
    }
  }
  return out;
}

