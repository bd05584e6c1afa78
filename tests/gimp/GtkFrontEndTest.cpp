// The GTK front end with the real plug-ins' dialogs, driven in this process
// (under Xvfb): each case is a list of steps a person takes on the windows,
// found by control id, and what the call must come to.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/call/DialogControls.h"
#include "host/call/Effect.h"
#include "gimp/Tooltips.h"
#include "host/call/ScratchRegistration.h"
#include "pm/gtk/GtkFrontEnd.h"
#include "pm/terminal/Focus.h"

namespace {

// A step returns true when it ends the wait (a button pressed, the window
// closed), false when the next step follows at once.
using Step = std::function<bool(HWND)>;

// The script of one run and how far it has come. `next` moves on before a step is called, so a
// wait entered from inside that step continues with the following one and does not repeat it.
struct Driver {
  std::vector<Step> steps;
  size_t next = 0;
  std::vector<std::string> failures;
};

// The wait hook finds its steps through this pointer. It refers to a local of Run and is valid
// only while Run is at work, so the hook must not be installed outside that span.
Driver* gDriver = nullptr;

// Sends the event a window manager's close button causes, so the dialog's own handler decides what
// happens; destroying the widget would bypass it. The event takes its own reference to the window
// because freeing the event releases one.
void CloseWindow(GtkWidget* window) {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void Wait(void*, HWND hwnd);

// Returning FALSE makes the timer fire once. If the window is still not mapped, Wait sets a new
// one, so at most one timer follows from each attempt.
gboolean Retry(gpointer data) {
  Wait(nullptr, HWND(reinterpret_cast<uintptr_t>(data)));
  return FALSE;
}

// Called when the front end waits for the person. It plays steps until one ends the wait; a later
// wait picks up where this one stopped. A message box takes precedence over the dialog under it,
// because it is the window a person could act on.
void Wait(void*, HWND hwnd) {
  GtkWidget* shown = PmGtkMessageDialog() != nullptr ? PmGtkMessageDialog() : PmGtkDialogWindow(hwnd);
  if (shown != nullptr && !gtk_widget_get_mapped(shown)) {
    g_timeout_add(10, Retry, reinterpret_cast<gpointer>(hwnd));  // let X map the window first
    return;
  }
  Driver& d = *gDriver;
  // For Type, Type, Press one wait plays all three steps: the two Type steps return false and
  // Press returns true.
  while (d.next < d.steps.size())
    if (d.steps[d.next++](hwnd)) return;
  // Out of steps: the person walks away.
  if (PmGtkMessageDialog() != nullptr) {
    // A message box no step asked for is answered, so that the plug-in can go on and the run can
    // end.
    gtk_dialog_response(GTK_DIALOG(PmGtkMessageDialog()), GTK_RESPONSE_OK);
  } else if (shown != nullptr) {
    // Noted and closed, so a script that is too short becomes a failed test instead of a dialog
    // that waits for ever.
    d.failures.push_back("the dialog was still open after the last step");
    CloseWindow(shown);
  }
}

// The failure is not fatal and null is returned, so callers have to check before they use the
// widget.
GtkWidget* Widget(HWND hwnd, USHORT id) {
  GtkWidget* w = PmGtkControlWidget(hwnd, id);
  if (w == nullptr) ADD_FAILURE() << "no widget for control " << id;
  return w;
}

Step Type(USHORT id, std::string text) {
  // Captured by value: the step runs long after the arguments of Type are gone. The text replaces
  // what the field held and is not added to it.
  return [=](HWND hwnd) {
    if (GtkWidget* w = Widget(hwnd, id)) {
      if (GTK_IS_TEXT_VIEW(w))
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), text.c_str(), -1);
      else
        gtk_entry_set_text(GTK_ENTRY(w), text.c_str());
    }
    return false;
  };
}

Step Press(USHORT id) {
  return [=](HWND hwnd) {
    if (GtkWidget* w = Widget(hwnd, id)) gtk_button_clicked(GTK_BUTTON(w));
    // The wait ends even when the widget was not found; the failure is already recorded by then.
    return true;
  };
}

// Runs the main loop for `ms` milliseconds.
void Pump(int ms) {
  // The monotonic clock counts microseconds: 400 ms become 400000. A change of the system time
  // cannot stretch or cut the wait.
  gint64 end = g_get_monotonic_time() + gint64(ms) * 1000;
  while (g_get_monotonic_time() < end) {
    while (gtk_events_pending()) gtk_main_iteration();
    // Pauses between rounds so that timers can come due without keeping the processor busy.
    g_usleep(5000);
  }
}

// Alt+letter on the dialog window; `ends` when the mnemonic presses a button.
Step Mnemonic(guint letter, bool ends) {
  return [=](HWND hwnd) {
    if (!gtk_window_mnemonic_activate(GTK_WINDOW(PmGtkDialogWindow(hwnd)), letter, GDK_MOD1_MASK))
      ADD_FAILURE() << "no mnemonic for " << char(letter);
    // A button shows itself pressed for a moment before it is clicked.
    if (!ends) Pump(400);
    // For a button that ends the dialog nothing is pumped here, and the wait is over at once. For
    // a box the pause above has let the click arrive, so the next step can read the new state.
    return ends;
  };
}

Step CloseDialog() {
  return [](HWND hwnd) {
    CloseWindow(PmGtkDialogWindow(hwnd));
    return true;
  };
}

// The message box on show says `text`; its OK is pressed.
Step MessageSays(std::string text) {
  return [=](HWND) {
    GtkWidget* box = PmGtkMessageDialog();
    if (box == nullptr) {
      ADD_FAILURE() << "no message box; expected: " << text;
      // Without a box the wait is not ended, so the following steps still run against the dialog.
      return false;
    }
    gchar* shown = nullptr;
    // The property is handed out as a copy, which has to be freed here.
    g_object_get(box, "text", &shown, nullptr);
    EXPECT_EQ(text, shown != nullptr ? shown : "");
    g_free(shown);
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    return true;
  };
}

// A check never ends the wait. A fatal assertion inside it leaves only the check itself, so the
// steps after it still run and close the dialog.
Step Expect(std::function<void(HWND)> check) {
  return [=](HWND hwnd) {
    check(hwnd);
    return false;
  };
}

std::string EntryText(HWND hwnd, USHORT id) {
  GtkWidget* w = Widget(hwnd, id);
  return w != nullptr ? gtk_entry_get_text(GTK_ENTRY(w)) : "";
}

// Check boxes and radio buttons are both toggle buttons in GTK, so this serves either. A missing
// widget reads as not active, with the failure recorded by Widget.
bool Active(HWND hwnd, USHORT id) {
  GtkWidget* w = Widget(hwnd, id);
  return w != nullptr && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
}

// Reads a little-endian 32-bit number whatever the machine's byte order. A missing or short file
// gives -1000, which no frame count equals, so the comparison fails with a telling value. The top
// byte is widened to unsigned first, because shifting it as an int could reach the sign bit.
int32_t HeaderInt(const char* path, long offset) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return -1000;
  uint8_t b[4] = {};
  std::fseek(f, offset, SEEK_SET);
  size_t got = std::fread(b, 1, 4, f);
  std::fclose(f);
  return got == 4 ? int32_t(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24)) : -1000;
}

constexpr long kHeaderNumFrames = 528;
// A relative name: it lies in the test's own folder because SetUp makes that the current one.
constexpr const char* kState = "KVTAGIF1.DAT";

HostPicture Picture(int width, int height) {
  HostPicture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(size_t(width) * size_t(height) * 3);
  // The pattern repeats after 251 bytes while a row of the 40-pixel picture has 120, so
  // neighbouring rows differ.
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint8_t((i * 7) % 251);
  return p;
}

// Gives each test a fresh current folder, since the plug-ins' state file and the GIF are named
// relative to it, and runs a plug-in against a list of steps.
class GtkFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTK may alter both the count and the argument pointer, so it gets modifiable locals. The
    // checking form returns false without a display, where gtk_init would end the whole test
    // program.
    int argc = 1;
    char name[] = "gtk-front-end-test";
    char* args[] = {name, nullptr};
    char** argv = args;
    ASSERT_TRUE(gtk_init_check(&argc, &argv)) << "no display: run under xvfb-run -a";
    // mkdtemp writes the final name over the X's, so this has to be an array and not a pointer to
    // a literal.
    char folder[] = "/tmp/agif-gtk-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir = folder;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    // The folder is left before it is removed, so the process does not stay in a deleted current
    // folder.
    if (chdir("/") != 0) return;
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
  }

  // Runs the plug-in's effect with a person (the steps) at the GTK dialog.
  EffectOutcome Run(const char* pluginFile, std::vector<Step> steps, std::vector<PmScriptAction> prefill = {}) {
    std::string error;
    const LoadedPlugin* plugin = LoadPluginInScratch(PluginDirectory(), pluginFile, error);
    EXPECT_NE(plugin, nullptr) << error;
    // A fatal assertion cannot be used in a function that returns a value, hence the check above
    // and the explicit return.
    if (plugin == nullptr) return EffectOutcome{};
    Driver driver;
    driver.steps = std::move(steps);
    // Must come before the hook is installed, because the hook reads it at its first call.
    gDriver = &driver;
    EXPECT_TRUE(PmGtkInstall());
    PmGtkSetWaitHook(Wait, nullptr);
    EffectCallbacks callbacks;
    callbacks.prefill = PmGtkPrefill;
    callbacks.reportProgress = [](int32_t, uint32_t) -> int32_t { return 0; };
    // The OK click goes after the test's own entries. It does not press the button for the person:
    // with it in place, the cancel test still sees a dialog not closed by OK.
    prefill.push_back(PmScriptAction{PM_CLICK, kButtonOk, "", 0});
    EffectOutcome outcome = RunEffect(*plugin, Picture(40, 30), HostPlacement{}, prefill, 1, USER_TERMINAL, callbacks);
    // Fetched while the front end is still installed. Each run assigns `okPressed` anew, so it
    // speaks of the latest run only.
    okPressed = PmGtkLastOkView(atOk);
    PmGtkSetWaitHook(nullptr, nullptr);
    PmGtkUninstall();
    gDriver = nullptr;
    // The counterpart of the failure noted in Wait: that one catches too few steps, this one too
    // many.
    EXPECT_EQ(driver.next, driver.steps.size()) << "steps left over: the dialog ended early";
    for (const std::string& f : driver.failures) ADD_FAILURE() << f;
    return outcome;
  }

  std::string dir;
  bool okPressed = false;
  PmDialogView atOk;
};

TEST_F(GtkFrontEndTest, RefusalKeepsTheDialogOpenWithWhatWasTyped) {
  EffectOutcome outcome = Run(kStillPluginFile, {
      Type(kStillFile, "no-such-folder/anim.gif"),
      Type(kStillDelay, "250"),
      Press(kButtonOk),
      MessageSays("GIF File name invalid."),
      Expect([](HWND hwnd) {
        // Runs after the refusal's message box was answered, so it shows that the same dialog is
        // back with both entries untouched.
        EXPECT_EQ(EntryText(hwnd, kStillFile), "no-such-folder/anim.gif");
        EXPECT_EQ(EntryText(hwnd, kStillDelay), "250");
      }),
      Type(kStillFile, "anim.gif"),
      Press(kButtonOk),
  });
  EXPECT_TRUE(outcome.closedByOk);
  EXPECT_EQ(access(kState, F_OK), 0) << "Create went through: the animation is started";
  ASSERT_TRUE(okPressed);
  // Starts false, so a view that lacks the delay field fails just as one with another value does.
  bool sawDelay = false;
  for (const PmControlView& c : atOk.controls)
    if (c.id == kStillDelay) sawDelay = c.text == "250";
  EXPECT_TRUE(sawDelay) << "the fields at OK are what the dialog remembers";
}

TEST_F(GtkFrontEndTest, MnemonicsReachBoxesAndButtons) {
  EffectOutcome outcome = Run(kStillPluginFile, {
      Type(kStillFile, "anim.gif"),
      Expect([](HWND hwnd) { EXPECT_TRUE(Active(hwnd, kStillCycle)); }),
      Mnemonic(GDK_e, false),  // Cycl~e
      Expect([](HWND hwnd) { EXPECT_FALSE(Active(hwnd, kStillCycle)); }),
      Mnemonic(GDK_m, false),  // Attempt re~map
      Expect([](HWND hwnd) { EXPECT_TRUE(Active(hwnd, kStillRemap)); }),
      Mnemonic(GDK_r, true),  // C~reate
  });
  EXPECT_TRUE(outcome.closedByOk);
  EXPECT_EQ(access(kState, F_OK), 0);
  ASSERT_TRUE(okPressed);
  // The view taken at OK has to agree with what the widgets showed: the cycle box switched off and
  // the remap box on.
  for (const PmControlView& c : atOk.controls) {
    if (c.id == kStillCycle) {
      EXPECT_EQ(c.checked, 0);
    }
    if (c.id == kStillRemap) {
      EXPECT_EQ(c.checked, 1);
    }
  }
}

TEST_F(GtkFrontEndTest, SpinButtonHoldsItsLimits) {
  struct Case {
    const char* typed;
    int32_t stored;
  };
  // The limits are 2 and 99: 150 is brought down to 99, 1 up to 2, and 7 stays. The rounds share
  // one folder, but each expects another number, so a state file left by the round before cannot
  // pass for the new one.
  for (const Case& c : {Case{"150", 99}, Case{"1", 2}, Case{"7", 7}}) {
    SCOPED_TRACE(c.typed);
    EffectOutcome outcome = Run(kStillPluginFile, {
        Type(kStillFile, "anim.gif"),
        Type(kStillFrames, c.typed),
        Press(kButtonOk),
    });
    EXPECT_TRUE(outcome.closedByOk);
    EXPECT_EQ(HeaderInt(kState, kHeaderNumFrames), c.stored);
  }
}

TEST_F(GtkFrontEndTest, CancelAndClosingDoNothing) {
  for (bool byClosing : {false, true}) {
    SCOPED_TRACE(byClosing ? "window closed" : "Cancel");
    EffectOutcome outcome = Run(kStillPluginFile, {
        Type(kStillFile, "anim.gif"),
        byClosing ? CloseDialog() : Press(kButtonCancel),
    });
    EXPECT_FALSE(outcome.closedByOk);
    EXPECT_FALSE(okPressed) << "nothing is remembered";
    // Neither the state file nor the GIF may appear, even though a usable file name had been
    // typed.
    EXPECT_NE(access(kState, F_OK), 0);
    EXPECT_NE(access("anim.gif", F_OK), 0);
  }
}

TEST_F(GtkFrontEndTest, RememberedEntriesOpenTheDialog) {
  // Creates the animation that the motion dialog is then opened on. The file name comes from the
  // prefilled entries alone, so one press of the button is enough.
  Run(kStillPluginFile, {Press(kButtonOk)}, {PmScriptAction{PM_TYPE, kStillFile, "anim.gif", 0}});
  EffectOutcome outcome = Run(kMotionPluginFile, {
      Expect([](HWND hwnd) {
        EXPECT_EQ(EntryText(hwnd, kMotionDelay), "340");
        EXPECT_TRUE(Active(hwnd, kMotionDisposeBackground));
        // Choosing one radio button has to release the others in its group; a prefill that only
        // switched the wanted one on would leave two active.
        EXPECT_FALSE(Active(hwnd, kMotionDisposeNone));
      }),
      Press(kButtonCancel),
  }, {PmScriptAction{PM_TYPE, kMotionDelay, "340", 0}, PmScriptAction{PM_CLICK, kMotionDisposeBackground, "", 0}});
  EXPECT_FALSE(outcome.closedByOk);
}

// Tab walks the controls in the terminal front end's order; a radio group is one stop.
TEST_F(GtkFrontEndTest, TabOrderIsTheTerminalsOrder) {
  Run(kStillPluginFile, {Press(kButtonOk)}, {PmScriptAction{PM_TYPE, kStillFile, "anim.gif", 0}});
  for (const char* file : {kStillPluginFile, kMotionPluginFile}) {
    SCOPED_TRACE(file);
    EffectOutcome outcome = Run(file, {
        Expect([](HWND hwnd) {
          PmDialogView view;
          ASSERT_TRUE(PmQueryDialogView(hwnd, &view));
          GtkWidget* window = PmGtkDialogWindow(hwnd);
          std::vector<USHORT> expected, walked;
          // The expected order comes from the terminal front end's own function applied to this
          // dialog's view, so no list has to be kept here. Starting from -1 gives the first stop.
          int first = TermNextTabStop(view, -1, 1);
          for (int i = first; i >= 0;) {
            expected.push_back(view.controls[size_t(i)].id);
            int next = TermNextTabStop(view, i, 1);
            // An index that does not grow means the walk has wrapped round to the start; without
            // this the loop would not end.
            if (next <= i) break;
            i = next;
          }
          for (size_t k = 0; k < expected.size(); ++k) {
            // Focus is read before it is moved, so the first entry is the control that has the
            // focus when the dialog opens. With five stops there are five reads, and the fifth
            // move is not looked at.
            GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
            walked.push_back(focus != nullptr ? USHORT(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(focus), "pm-control-id")))
                                              : USHORT(0));
            gtk_widget_child_focus(window, GTK_DIR_TAB_FORWARD);
          }
          EXPECT_EQ(walked, expected);
        }),
        Press(kButtonCancel),
    });
    EXPECT_FALSE(outcome.closedByOk);
  }
}

// The bridge gives the fields tooltips with their unit and range, on the
// windows as GIMP shows them.
TEST_F(GtkFrontEndTest, FieldsSayTheirUnitAndRange) {
  struct Case {
    const char* plugin;
    USHORT id;
    const char* says;
  };
  const Case cases[] = {
      {kStillPluginFile, kStillDelay, "milliseconds"},  {kStillPluginFile, kStillSizeW, "Width"},
      {kStillPluginFile, kStillSizeH, "Height"},        {kStillPluginFile, kStillLoops, "-1 for ever"},
      {kStillPluginFile, kStillFrames, "2 to 99"},      {kMotionPluginFile, kMotionDelay, "milliseconds"},
      {kMotionPluginFile, kMotionX, "pixels"},
  };
  // Set before any dialog opens, so that each window gets its tooltips, and taken back at the end
  // because the tests share one process.
  PmGtkSetWindowHook(AddTooltips);
  Run(kStillPluginFile, {Press(kButtonOk)}, {PmScriptAction{PM_TYPE, kStillFile, "anim.gif", 0}});
  for (const char* file : {kStillPluginFile, kMotionPluginFile}) {
    SCOPED_TRACE(file);
    Run(file, {
        Expect([&](HWND hwnd) {
          for (const Case& c : cases) {
            if (std::string(c.plugin) != file) continue;
            SCOPED_TRACE(c.id);
            GtkWidget* w = Widget(hwnd, c.id);
            // A copy that must be freed, or null when the widget has no tooltip; null is searched
            // as an empty text and so fails, and g_free accepts it.
            gchar* tip = w != nullptr ? gtk_widget_get_tooltip_text(w) : nullptr;
            EXPECT_NE(std::string(tip != nullptr ? tip : "").find(c.says), std::string::npos) << (tip ? tip : "none");
            g_free(tip);
          }
        }),
        Press(kButtonCancel),
    });
  }
  PmGtkSetWindowHook(nullptr);
}

}  // namespace
