#include "pm/gtk/GtkFrontEnd.h"

#include <list>
#include <map>
#include <optional>
#include <string>

#include "pm/terminal/Focus.h"
#include "pm/terminal/MessageBoxView.h"

namespace {

// Dialog units to pixels. The templates are in units of a quarter of a
// character's width and an eighth of its height; GTK's widgets need a little
// more height than the original controls had, so rows are spread a little.
constexpr double kUnitX = 3.0;
constexpr double kUnitY = 2.6;
constexpr int kMinFieldHeight = 26;  // an entry field or spin button fully shown
constexpr const char* kControlIdKey = "pm-control-id";

enum PendingKind { PENDING_NONE, PENDING_CLICK, PENDING_CLOSE };

struct GtkDialogState {
  HWND hwnd = NULLHANDLE;
  GtkWidget* window = nullptr;
  GtkWidget* fixed = nullptr;
  std::map<USHORT, GtkWidget*> widgets;   // the control's own widget (for a field: the entry or text view)
  std::map<USHORT, GtkWidget*> placed;    // what sits in the layout (a field's scrolled window)
  bool shown = false;
  PendingKind pending = PENDING_NONE;
  USHORT pendingId = 0;
};

struct GtkState {
  bool installed = false;
  std::list<GtkDialogState> dialogs;  // the innermost last; nodes stay put
  std::vector<PmScriptAction> prefill;
  std::optional<PmDialogView> lastOk;
  void (*windowHook)(GtkWindow*) = nullptr;
  void (*waitHook)(void*, HWND) = nullptr;
  void* waitContext = nullptr;
  GtkWidget* messageDialog = nullptr;
};

GtkState& G() {
  static GtkState state;
  return state;
}

GtkDialogState* StateOf(HWND hwnd) {
  for (GtkDialogState& d : G().dialogs)
    if (d.hwnd == hwnd) return &d;
  return nullptr;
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

bool HasMnemonic(const std::string& raw) {
  size_t tilde = raw.find('~');
  return tilde != std::string::npos && tilde + 1 < raw.size();
}

int PixelX(SHORT units) { return int(units * kUnitX + 0.5); }
int PixelY(SHORT units) { return int(units * kUnitY + 0.5); }

void PushClicked(GtkButton* button, gpointer data) {
  GtkDialogState* d = StateOf(HWND(reinterpret_cast<uintptr_t>(data)));
  if (d == nullptr) return;
  d->pending = PENDING_CLICK;
  d->pendingId = USHORT(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(button), kControlIdKey)));
  gtk_main_quit();
}

gboolean WindowDelete(GtkWidget*, GdkEvent*, gpointer data) {
  GtkDialogState* d = StateOf(HWND(reinterpret_cast<uintptr_t>(data)));
  if (d != nullptr && d->pending == PENDING_NONE) {
    d->pending = PENDING_CLOSE;
    gtk_main_quit();
  }
  return TRUE;  // the dialog manager decides whether the window goes
}

gboolean EscapePressed(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (event->keyval != GDK_Escape) return FALSE;
  return WindowDelete(nullptr, nullptr, data);
}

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

void TakeAll(GtkDialogState& d) {
  PmDialogView view;
  if (!PmQueryDialogView(d.hwnd, &view)) return;
  for (const PmControlView& c : view.controls) {
    auto it = d.widgets.find(c.id);
    if (it != d.widgets.end()) TakeControl(d.hwnd, it->second, c);
  }
}

void ShowAll(GtkDialogState& d, const PmDialogView& view) {
  for (const PmControlView& c : view.controls) {
    auto it = d.widgets.find(c.id);
    if (it != d.widgets.end()) ShowControl(it->second, c);
  }
}

void SetBusy(bool busy) {
  GdkCursor* cursor = busy ? gdk_cursor_new(GDK_WATCH) : nullptr;
  for (GtkDialogState& d : G().dialogs)
    if (d.window != nullptr && gtk_widget_get_window(d.window) != nullptr)
      gdk_window_set_cursor(gtk_widget_get_window(d.window), cursor);
  if (cursor != nullptr) gdk_cursor_unref(cursor);
  gdk_flush();
}

GtkWidget* MakeControl(GtkDialogState& d, const PmDialogView& view, size_t index,
                       std::map<int, GtkWidget*>& radioGroups) {
  const PmControlView& c = view.controls[index];
  const gpointer dialogData = reinterpret_cast<gpointer>(d.hwnd);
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
      g_signal_connect(w, "clicked", G_CALLBACK(PushClicked), dialogData);
      break;
  }
  if (placed == nullptr) placed = w;
  g_object_set_data(G_OBJECT(w), kControlIdKey, GUINT_TO_POINTER(c.id));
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

void BuildWindow(GtkDialogState& d, const PmDialogView& view) {
  d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(d.window), view.title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(d.window), FALSE);
  gtk_window_set_modal(GTK_WINDOW(d.window), TRUE);
  gtk_window_set_position(GTK_WINDOW(d.window), GTK_WIN_POS_CENTER_ON_PARENT);
  if (G().dialogs.size() > 1) {
    auto outer = std::prev(G().dialogs.end(), 2);
    if (outer->window != nullptr) gtk_window_set_transient_for(GTK_WINDOW(d.window), GTK_WINDOW(outer->window));
  }
  const gpointer dialogData = reinterpret_cast<gpointer>(d.hwnd);
  g_signal_connect(d.window, "delete-event", G_CALLBACK(WindowDelete), dialogData);
  g_signal_connect(d.window, "key-press-event", G_CALLBACK(EscapePressed), dialogData);
  d.fixed = gtk_fixed_new();
  gtk_widget_set_size_request(d.fixed, PixelX(view.cx), PixelY(view.cy));
  gtk_container_set_border_width(GTK_CONTAINER(d.window), 6);
  gtk_container_add(GTK_CONTAINER(d.window), d.fixed);

  std::map<int, GtkWidget*> radioGroups;
  std::vector<GtkWidget*> byIndex;
  for (size_t i = 0; i < view.controls.size(); ++i) {
    GtkWidget* w = MakeControl(d, view, i, radioGroups);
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
  ShowAll(d, view);
  if (first >= 0) gtk_widget_grab_focus(byIndex[size_t(first)]);
  if (G().windowHook != nullptr) G().windowHook(GTK_WINDOW(d.window));
}

void Prefill(HWND hwnd) {
  std::vector<PmScriptAction> actions;
  actions.swap(G().prefill);
  for (const PmScriptAction& a : actions) {
    switch (a.kind) {
      case PM_TYPE:
        PmUserTypeText(hwnd, a.id, a.text.c_str());
        break;
      case PM_CHECK:
        PmUserSetCheck(hwnd, a.id, a.value);
        break;
      case PM_CLICK:
        PmUserClick(hwnd, a.id);
        break;
      case PM_SPIN:
        PmUserSpin(hwnd, a.id, a.value);
        break;
      case PM_ENTER:
      case PM_CLOSE:
        break;
    }
  }
}

void DialogStarted(void*, HWND hwnd) {
  Prefill(hwnd);
  PmDialogView view;
  if (!PmQueryDialogView(hwnd, &view)) return;
  G().dialogs.emplace_back();
  GtkDialogState& d = G().dialogs.back();
  d.hwnd = hwnd;
  BuildWindow(d, view);
}

void DialogEnded(void*, const PmDialogView& finalView, ULONG) {
  auto& dialogs = G().dialogs;
  for (auto it = dialogs.begin(); it != dialogs.end(); ++it) {
    if (it->hwnd != finalView.hwnd) continue;
    if (it->window != nullptr) gtk_widget_destroy(it->window);
    dialogs.erase(it);
    break;
  }
  while (gtk_events_pending()) gtk_main_iteration();
}

gboolean CallWaitHook(gpointer data) {
  if (G().waitHook != nullptr) G().waitHook(G().waitContext, HWND(reinterpret_cast<uintptr_t>(data)));
  return FALSE;
}

bool IsDefaultButton(const PmDialogView& view, USHORT id) {
  for (const PmControlView& c : view.controls)
    if (c.id == id && c.kind == PM_PUSHBUTTON) return (c.style & BS_DEFAULT) != 0 || id == DID_OK;
  return false;
}

int UserAction(void*, HWND hwnd) {
  GtkDialogState* d = StateOf(hwnd);
  if (d == nullptr) return 0;  // a dialog that opened before the front end came: closed
  PmDialogView view;
  if (!PmQueryDialogView(hwnd, &view)) return 0;
  ShowAll(*d, view);
  if (!d->shown) {
    gtk_widget_show_all(d->window);
    gtk_window_present(GTK_WINDOW(d->window));
    d->shown = true;
  }
  SetBusy(false);
  d->pending = PENDING_NONE;
  if (G().waitHook != nullptr) g_idle_add(CallWaitHook, reinterpret_cast<gpointer>(hwnd));
  gtk_main();
  d = StateOf(hwnd);
  if (d == nullptr) return 0;
  const PendingKind pending = d->pending;
  const USHORT id = d->pendingId;
  d->pending = PENDING_NONE;
  if (pending == PENDING_CLOSE) {
    PmUserClose(hwnd);
    return 1;
  }
  if (pending != PENDING_CLICK) return 0;
  TakeAll(*d);
  if (PmQueryDialogView(hwnd, &view) && IsDefaultButton(view, id)) G().lastOk = view;
  PmUserClick(hwnd, id);
  return 1;
}

ULONG MessageBox(void*, HWND owner, const char* text, const char* caption, ULONG) {
  GtkWindow* parent = nullptr;
  for (auto it = G().dialogs.rbegin(); it != G().dialogs.rend(); ++it)
    if (it->window != nullptr) {
      parent = GTK_WINDOW(it->window);
      break;
    }
  SetBusy(false);
  GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text != nullptr ? text : "");
  gtk_window_set_title(GTK_WINDOW(box), caption != nullptr && *caption != '\0' ? caption : kTermDefaultMessageTitle);
  if (parent == nullptr && G().windowHook != nullptr) G().windowHook(GTK_WINDOW(box));
  G().messageDialog = box;
  if (G().waitHook != nullptr) g_idle_add(CallWaitHook, reinterpret_cast<gpointer>(owner));
  gtk_dialog_run(GTK_DIALOG(box));
  G().messageDialog = nullptr;
  gtk_widget_destroy(box);
  while (gtk_events_pending()) gtk_main_iteration();
  return MBID_OK;
}

void PointerChanged(void*, LONG id) { SetBusy(id == SPTR_WAIT); }

}  // namespace

bool PmGtkInstall() {
  if (gdk_display_get_default() == nullptr) return false;
  GtkState& g = G();
  g.dialogs.clear();
  g.prefill.clear();
  g.lastOk.reset();
  PmFrontEnd fe{};
  fe.userAction = UserAction;
  fe.messageBox = MessageBox;
  fe.dialogStarted = DialogStarted;
  fe.dialogEnded = DialogEnded;
  fe.pointerChanged = PointerChanged;
  PmSetFrontEnd(&fe);
  g.installed = true;
  return true;
}

void PmGtkUninstall() {
  GtkState& g = G();
  if (!g.installed) return;
  PmSetFrontEnd(nullptr);
  for (GtkDialogState& d : g.dialogs)
    if (d.window != nullptr) gtk_widget_destroy(d.window);
  g.dialogs.clear();
  g.prefill.clear();
  g.installed = false;
}

void PmGtkPrefill(const std::vector<PmScriptAction>& actions) { G().prefill = actions; }

bool PmGtkLastOkView(PmDialogView& view) {
  if (!G().lastOk) return false;
  view = *G().lastOk;
  return true;
}

void PmGtkSetWindowHook(void (*hook)(GtkWindow*)) { G().windowHook = hook; }

void PmGtkSetWaitHook(void (*hook)(void*, HWND), void* context) {
  G().waitHook = hook;
  G().waitContext = context;
}

GtkWidget* PmGtkDialogWindow(HWND hwndDlg) {
  GtkDialogState* d = StateOf(hwndDlg);
  return d != nullptr ? d->window : nullptr;
}

GtkWidget* PmGtkControlWidget(HWND hwndDlg, USHORT id) {
  GtkDialogState* d = StateOf(hwndDlg);
  if (d == nullptr) return nullptr;
  auto it = d->widgets.find(id);
  return it != d->widgets.end() ? it->second : nullptr;
}

GtkWidget* PmGtkMessageDialog() { return G().messageDialog; }
