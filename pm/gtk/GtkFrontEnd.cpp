// The loop of the windowed front end: a dialog window waits in gtk_main until
// the person presses a button or closes it, then what the widgets hold goes
// into the dialog and the press is played; message boxes run modally over it.
#include "pm/gtk/GtkFrontEnd.h"

#include <list>
#include <map>
#include <optional>
#include <string>

#include "pm/gtk/DialogWindow.h"
#include "pm/terminal/MessageBoxView.h"

namespace {

// What ended the wait in gtk_main. The signal handlers set it, and UserAction reads it once the
// loop has returned.
enum PendingKind { PENDING_NONE, PENDING_CLICK, PENDING_CLOSE };

struct GtkDialogState : GtkDialogWindow {
  HWND hwnd = NULLHANDLE;
  bool shown = false;
  PendingKind pending = PENDING_NONE;
  USHORT pendingId = 0;
};

// The hooks outlast both install and uninstall. `lastOk` outlasts uninstall and is reset by the
// next install.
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

// Signals carry the dialog's handle rather than a pointer to its state, so one that arrives after
// the dialog has ended finds null here instead of a freed node.
GtkDialogState* StateOf(HWND hwnd) {
  for (GtkDialogState& d : G().dialogs)
    if (d.hwnd == hwnd) return &d;
  return nullptr;
}

// Only notes the press and ends the wait. UserAction plays it afterwards, once the fields have
// been taken over.
void PushClicked(GtkButton* button, gpointer data) {
  GtkDialogState* d = StateOf(HWND(reinterpret_cast<uintptr_t>(data)));
  if (d == nullptr) return;
  d->pending = PENDING_CLICK;
  d->pendingId = USHORT(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(button), kGtkControlIdKey)));
  gtk_main_quit();
}

gboolean WindowDelete(GtkWidget*, GdkEvent*, gpointer data) {
  GtkDialogState* d = StateOf(HWND(reinterpret_cast<uintptr_t>(data)));
  // A close counts only when nothing is pending, so it cannot replace a click already made or quit
  // the loop a second time.
  if (d != nullptr && d->pending == PENDING_NONE) {
    d->pending = PENDING_CLOSE;
    gtk_main_quit();
  }
  return TRUE;  // the dialog manager decides whether the window goes
}

// Escape takes the same path as closing the window. For other keys FALSE lets GTK go on handling
// them, so typing and Tab still work.
gboolean EscapePressed(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (event->keyval != GDK_Escape) return FALSE;
  return WindowDelete(nullptr, nullptr, data);
}

// A null cursor gives the window back its parent's. The flush at the end matters when the program
// goes straight on to long work: without it the watch might not appear until the next event loop.
void SetBusy(bool busy) {
  GdkCursor* cursor = busy ? gdk_cursor_new(GDK_WATCH) : nullptr;
  for (GtkDialogState& d : G().dialogs)
    if (d.window != nullptr && gtk_widget_get_window(d.window) != nullptr)
      gdk_window_set_cursor(gtk_widget_get_window(d.window), cursor);
  if (cursor != nullptr) gdk_cursor_unref(cursor);
  gdk_flush();
}

void Prefill(HWND hwnd) {
  std::vector<PmScriptAction> actions;
  // Emptied before playing, so the prepared input goes to one dialog only; a dialog opened while
  // it is being played finds nothing left.
  actions.swap(G().prefill);
  PmPrefillDialog(hwnd, actions);
}

void DialogStarted(void*, HWND hwnd) {
  // Runs before the view is queried, so the window is built with the prepared values already in
  // it.
  Prefill(hwnd);
  PmDialogView view;
  if (!PmQueryDialogView(hwnd, &view)) return;
  G().dialogs.emplace_back();
  GtkDialogState& d = G().dialogs.back();
  d.hwnd = hwnd;
  GtkWindow* outer = nullptr;
  if (G().dialogs.size() > 1) {
    // The new state is already last in the list, so the dialog it opens over is two back from the
    // end.
    GtkWidget* w = std::prev(G().dialogs.end(), 2)->window;
    if (w != nullptr) outer = GTK_WINDOW(w);
  }
  const GtkDialogSignals signals = {G_CALLBACK(PushClicked), G_CALLBACK(WindowDelete), G_CALLBACK(EscapePressed),
                                    reinterpret_cast<gpointer>(hwnd)};
  GtkBuildDialogWindow(d, view, outer, signals);
  // The window is built but still hidden here; UserAction shows it on the dialog's first turn.
  if (G().windowHook != nullptr) G().windowHook(GTK_WINDOW(d.window));
}

// After the window is destroyed, the events still pending are worked off so that it leaves the
// screen even if the host does not soon run a GTK loop.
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
  // FALSE removes the idle source, so the hook runs once for each wait.
  return FALSE;
}

// The OK button counts as default even without BS_DEFAULT. An id that belongs to no push button
// gives false.
bool IsDefaultButton(const PmDialogView& view, USHORT id) {
  for (const PmControlView& c : view.controls)
    if (c.id == id && c.kind == PM_PUSHBUTTON) return (c.style & BS_DEFAULT) != 0 || id == DID_OK;
  return false;
}

// One turn of the dialog: show its fields, wait for a press or a close, then play that. Returns 1
// when something was played and 0 when there was nothing to play.
int UserAction(void*, HWND hwnd) {
  GtkDialogState* d = StateOf(hwnd);
  if (d == nullptr) return 0;  // a dialog that opened before the front end came: closed
  PmDialogView view;
  if (!PmQueryDialogView(hwnd, &view)) return 0;
  GtkShowFields(*d, view);
  if (!d->shown) {
    gtk_widget_show_all(d->window);
    gtk_window_present(GTK_WINDOW(d->window));
    d->shown = true;
  }
  SetBusy(false);
  d->pending = PENDING_NONE;
  // Queued before gtk_main starts, so the hook runs inside the loop and can work the widgets as a
  // person would.
  if (G().waitHook != nullptr) g_idle_add(CallWaitHook, reinterpret_cast<gpointer>(hwnd));
  gtk_main();
  // Looked up again because code run by the loop may have ended the dialog, which would leave the
  // old pointer dangling.
  d = StateOf(hwnd);
  if (d == nullptr) return 0;
  const PendingKind pending = d->pending;
  const USHORT id = d->pendingId;
  d->pending = PENDING_NONE;
  if (pending == PENDING_CLOSE) {
    // Closing does not take the fields over: what was typed since the last press stays in the
    // widgets and is lost with them.
    PmUserClose(hwnd);
    return 1;
  }
  if (pending != PENDING_CLICK) return 0;
  // Must come before the click, because the dialog's procedure may read the controls as soon as it
  // gets the command.
  GtkTakeFields(hwnd, *d);
  // Queried again so that the copy holds what was just typed, and kept before the click, which may
  // dismiss the dialog.
  if (PmQueryDialogView(hwnd, &view) && IsDefaultButton(view, id)) G().lastOk = view;
  PmUserClick(hwnd, id);
  return 1;
}

// Shows an error box with a single OK button whatever the style asks for, over the innermost
// dialog that has a window, and returns only when it is answered.
ULONG MessageBox(void*, HWND owner, const char* text, const char* caption, ULONG) {
  GtkWindow* parent = nullptr;
  for (auto it = G().dialogs.rbegin(); it != G().dialogs.rend(); ++it)
    if (it->window != nullptr) {
      parent = GTK_WINDOW(it->window);
      break;
    }
  // A watch cursor set by the program would otherwise stay on the dialogs while the person is
  // meant to answer.
  SetBusy(false);
  GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text != nullptr ? text : "");
  gtk_window_set_title(GTK_WINDOW(box), caption != nullptr && *caption != '\0' ? caption : kTermDefaultMessageTitle);
  // A box over a dialog already has its parent; only one that stands alone is handed to the hook.
  if (parent == nullptr && G().windowHook != nullptr) G().windowHook(GTK_WINDOW(box));
  // Set only while the box is waiting, so PmGtkMessageDialog returns null at other times.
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
  // GTK must have opened a display before this call; without one nothing is changed and the caller
  // can choose another front end.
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
  // Detached first, so that no further dialog is handed to this front end while its windows are
  // being destroyed.
  PmSetFrontEnd(nullptr);
  for (GtkDialogState& d : g.dialogs)
    if (d.window != nullptr) gtk_widget_destroy(d.window);
  g.dialogs.clear();
  g.prefill.clear();
  g.installed = false;
}

// Replaces what was set before and waits for the next dialog to start. Installing clears it, so
// call this after PmGtkInstall.
void PmGtkPrefill(const std::vector<PmScriptAction>& actions) { G().prefill = actions; }

// Gives the controls as they were when a default or OK button was last pressed, even if the dialog
// then refused the input and stayed open. `view` is untouched when there is none.
bool PmGtkLastOkView(PmDialogView& view) {
  if (!G().lastOk) return false;
  view = *G().lastOk;
  return true;
}

void PmGtkSetWindowHook(void (*hook)(GtkWindow*)) { G().windowHook = hook; }

void PmGtkSetWaitHook(void (*hook)(void*, HWND), void* context) {
  // A null hook turns the calls off, also for one already queued, since CallWaitHook checks again.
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
  // For a multi-line field this is the text view itself, not the scrolled window around it.
  auto it = d->widgets.find(id);
  return it != d->widgets.end() ? it->second : nullptr;
}

GtkWidget* PmGtkMessageDialog() { return G().messageDialog; }
