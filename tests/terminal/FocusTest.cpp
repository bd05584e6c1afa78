// Tab order, radio groups and mnemonics on the plug-ins' real dialogs.
#include <gtest/gtest.h>

#include <vector>

#include "pm/terminal/Focus.h"
#include "tests/terminal/RealTemplates.h"
#include "tests/terminal/SampleDialogs.h"

namespace {

// A function that returns a value cannot use ASSERT, so a missing template is recorded as a
// failure and an empty view comes back.
PmDialogView RealView(const char* plugin, ULONG id) {
  std::string why;
  const PmDialogTemplate* dlg = RealTemplate(plugin, id, why);
  if (dlg == nullptr) {
    ADD_FAILURE() << why;
    return PmDialogView{};
  }
  return ViewOfTemplate(*dlg);
}

int IndexOf(const PmDialogView& view, USHORT id) {
  for (size_t i = 0; i < view.controls.size(); ++i)
    if (view.controls[i].id == id) return static_cast<int>(i);
  return -1;
}

// Index -1, the answer for no control, becomes 0, the value MnemonicCase uses for none.
USHORT IdAt(const PmDialogView& view, int index) {
  return index < 0 ? 0 : view.controls[static_cast<size_t>(index)].id;
}

// The ids that Tab visits from the start, once round.
std::vector<USHORT> TabRound(const PmDialogView& view, int direction) {
  std::vector<USHORT> ids;
  // -1 means that no control has the focus yet: direction 1 then gives the first stop, direction
  // -1 the last.
  int first = TermNextTabStop(view, -1, direction);
  for (int at = first; at >= 0;) {
    ids.push_back(IdAt(view, at));
    at = TermNextTabStop(view, at, direction);
    // Back at the first stop the round is complete. The size limit ends a walk that circles
    // without it, such as 1, 2, 3, 2, 3, so that a broken order fails the comparison instead of
    // hanging the test.
    if (at == first || ids.size() > view.controls.size()) break;
  }
  return ids;
}

struct TabCase {
  const char* plugin;
  ULONG id;
  std::vector<USHORT> order;
};

TEST(Focus, TabFollowsTheTemplateAndSkipsCancelLabelsAndGroups) {
  // 215 stands for its whole radio group, so 214, 212 and 213 are absent from the second list;
  // Cancel, id 2, is absent from both.
  const TabCase cases[] = {
      {"agstill.so", 100, {855, 862, 863, 857, 113, 114, 108, 112, 110, 858, 104, 101, 1, 859, 106}},
      {"agmotion.so", 200, {206, 204, 201, 203, 209, 205, 215, 1, 211}},
  };
  for (const TabCase& c : cases) {
    PmDialogView view = RealView(c.plugin, c.id);
    SCOPED_TRACE(c.plugin);
    EXPECT_EQ(TabRound(view, 1), c.order);
    // One list serves both directions: going back with no focus starts at the last stop, 106 in
    // dialog 100, and ends at 855.
    std::vector<USHORT> back(c.order.rbegin(), c.order.rend());
    EXPECT_EQ(TabRound(view, -1), back);
  }
}

TEST(Focus, TheRadioGroupIsOneStopEnteredAtItsCheckedButton) {
  PmDialogView view = RealView("agmotion.so", 200);
  int comment = IndexOf(view, 205), background = IndexOf(view, 212), add = IndexOf(view, 1);
  ASSERT_GE(comment, 0);
  // Checks a button in the middle of the group, so that entering there cannot be mistaken for
  // entering at the group's first or last button.
  view.controls[static_cast<size_t>(background)].checked = 1;
  EXPECT_EQ(IdAt(view, TermNextTabStop(view, comment, 1)), 212);
  EXPECT_EQ(IdAt(view, TermNextTabStop(view, background, 1)), 1);
  EXPECT_EQ(IdAt(view, TermNextTabStop(view, add, -1)), 212);
}

TEST(Focus, ArrowsMoveAroundTheRadioGroup) {
  PmDialogView view = RealView("agmotion.so", 200);
  // The arrow order, which is not the order of the ids. 215 is repeated at the end to cover the
  // wrap from 213, and each neighbouring pair is tested both ways.
  const USHORT down[] = {215, 214, 212, 213, 215};
  for (size_t k = 0; k + 1 < sizeof down / sizeof down[0]; ++k) {
    EXPECT_EQ(IdAt(view, TermNextRadio(view, IndexOf(view, down[k]), 1)), down[k + 1]);
    EXPECT_EQ(IdAt(view, TermNextRadio(view, IndexOf(view, down[k + 1]), -1)), down[k]);
  }
  int first = 0, last = 0;
  TermRadioGroup(view, IndexOf(view, 214), first, last);
  EXPECT_EQ(IdAt(view, first), 215);
  EXPECT_EQ(IdAt(view, last), 213);
  // 206 is not in a radio group. first still holds the index of 215 from the call above, so the -1
  // must come from this call.
  TermRadioGroup(view, IndexOf(view, 206), first, last);
  EXPECT_EQ(first, -1);
}

struct MnemonicCase {
  const char* plugin;
  ULONG id;
  char letter;
  USHORT control;  // 0: none
};

TEST(Focus, MnemonicsFindTheirControls) {
  // Cancel, id 2, can be reached by its letter although Tab skips it; x and z belong to no control
  // and expect 0.
  const MnemonicCase cases[] = {
      {"agstill.so", 100, 'e', 863},  {"agstill.so", 100, 'm', 112},  {"agstill.so", 100, 'S', 858},
      {"agstill.so", 100, 'c', 2},    {"agstill.so", 100, 'r', 1},    {"agstill.so", 100, 'x', 0},
      {"agmotion.so", 200, 'r', 206}, {"agmotion.so", 200, 'e', 203}, {"agmotion.so", 200, 'u', 215},
      {"agmotion.so", 200, 'n', 214}, {"agmotion.so", 200, 'b', 212}, {"agmotion.so", 200, 'P', 213},
      {"agmotion.so", 200, 'c', 2},   {"agmotion.so", 200, 'a', 1},   {"agmotion.so", 200, 'z', 0},
  };
  for (const MnemonicCase& c : cases) {
    PmDialogView view = RealView(c.plugin, c.id);
    int index = TermMnemonicControl(view, c.letter);
    EXPECT_EQ(IdAt(view, index), c.control) << c.plugin << " letter " << c.letter;
    if (index >= 0) {
      EXPECT_EQ(TermMnemonicFocus(view, index), index);
    }
  }
}

TEST(Focus, ALabelsMnemonicFocusesTheNextControl) {
  PmDialogView view;
  view.controls.push_back(PmControlView{10, PM_LABEL, WS_VISIBLE, 0, 0, 10, 8, "~Name", 0, 0, 0, 0, 0});
  view.controls.push_back(PmControlView{11, PM_GROUPBOX, WS_VISIBLE, 0, 0, 10, 8, "Box", 0, 0, 0, 0, 0});
  view.controls.push_back(PmControlView{12, PM_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 8, "", 0, 8, 0, 0, 0});
  // The letter n finds the label at index 0 through ~N; the focus then passes the group box at 1
  // and lands on the entry field at 2.
  EXPECT_EQ(TermMnemonicFocus(view, TermMnemonicControl(view, 'n')), 2);
}

TEST(Focus, ATemplateWithoutTabStopsStillLetsEveryControlBeReached) {
  PmDialogView view;
  view.controls.push_back(PmControlView{10, PM_LABEL, WS_VISIBLE, 0, 0, 10, 8, "Name", 0, 0, 0, 0, 0});
  view.controls.push_back(PmControlView{11, PM_ENTRYFIELD, WS_VISIBLE, 0, 0, 10, 8, "", 0, 8, 0, 0, 0});
  view.controls.push_back(PmControlView{1, PM_PUSHBUTTON, WS_VISIBLE | BS_DEFAULT, 0, 0, 10, 8, "OK", 0, 0, 0, 0, 0});
  // No control here has WS_TABSTOP, yet Tab visits the entry field and the button; the label is
  // still skipped.
  EXPECT_EQ(TabRound(view, 1), (std::vector<USHORT>{11, 1}));
  EXPECT_EQ(TermNextTabStop(PmDialogView{}, -1, 1), -1);
}

}  // namespace
