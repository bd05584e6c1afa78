// The placement of dialog controls on character cells, checked on the
// plug-ins' real templates and on sample ones: everything fits, nothing
// overlaps, no text is cut, and the template's arrangement survives.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "pm/terminal/Layout.h"
#include "pm/terminal/Mnemonic.h"
#include "tests/terminal/RealTemplates.h"
#include "tests/terminal/SampleDialogs.h"

namespace {

// One parameter of the LayoutOf tests. The name becomes part of the test's name, so it has to be
// unique in the table and made of letters and digits.
struct DialogCase {
  const char* name;
  const char* plugin;  // null: the sample module
  ULONG id;
};

// Ids 100 and 200 occur both in a plug-in and in the sample module, so an id identifies a template
// only together with its plugin field.
const DialogCase kDialogs[] = {
    {"AddStill", "agstill.so", 100}, {"AddMotion", "agmotion.so", 200}, {"SampleStill", nullptr, 100},
    {"SampleMotion", nullptr, 200},  {"SampleSmall", nullptr, 300},     {"SampleAwkward", nullptr, 400},
};

// Both branches return null when the template is missing. The plug-in branch also records the
// reason as a failure; the sample branch is silent and leaves it to SetUp's assertion to stop the
// test.
const PmDialogTemplate* TemplateOf(const DialogCase& c) {
  if (c.plugin == nullptr) {
    const PmModuleResources* r = SampleResources();
    for (size_t i = 0; i < r->numDialogs; ++i)
      if (r->dialogs[i].id == c.id) return &r->dialogs[i];
    return nullptr;
  }
  std::string why;
  const PmDialogTemplate* dlg = RealTemplate(c.plugin, c.id, why);
  if (dlg == nullptr) ADD_FAILURE() << why;
  return dlg;
}

// The ranges are half-open, so neighbours that touch do not meet: 2..5 and 5..7 give 2 < 7 but not
// 5 < 5.
bool Meet(int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; }

// Two rectangles share a cell only when their columns and their rows both meet; controls side by
// side or stacked edge to edge pass.
bool Overlap(const TermRect& a, const TermRect& b) {
  return Meet(a.col, a.col + a.width, b.col, b.col + b.width) && Meet(a.row, a.row + a.height, b.row, b.row + b.height);
}

std::string Describe(const PmControlView& c, const TermRect& r) {
  std::ostringstream s;
  s << "control " << c.id << " \"" << c.text << "\" at col " << r.col << " row " << r.row << " size " << r.width << "x"
    << r.height;
  return s.str();
}

// Follows the parent indexes upwards until a negative one ends the chain, so boxes at any depth of
// nesting count. The walk starts at the child's parent: a control is not its own ancestor.
bool IsAncestor(const TermLayout& layout, size_t group, size_t child) {
  for (int p = layout.parent[child]; p >= 0; p = layout.parent[static_cast<size_t>(p)])
    if (static_cast<size_t>(p) == group) return true;
  return false;
}

// Top and bottom of a control in dialog units, counted from the dialog's top.
double TopOf(const PmDialogView& v, const PmControlView& c) { return v.cy - (c.y + c.cy); }
// Template y grows upwards from the dialog's bottom edge, and these two turn it round. In the
// sample dialog 300, 44 units high, the field at y 30 with height 8 has top 6 and bottom 14, while
// the button at y 4 with height 14 has top 26 and bottom 40, so the field stands above the button.
double BottomOf(const PmDialogView& v, const PmControlView& c) { return v.cy - c.y; }

class LayoutOf : public ::testing::TestWithParam<DialogCase> {
 protected:
  // The tests use one index for a control in the view and its rectangle in the layout, so the
  // sizes have to agree before a test body runs. A fatal failure here keeps the body from running
  // at all.
  void SetUp() override {
    const PmDialogTemplate* dlg = TemplateOf(GetParam());
    ASSERT_NE(dlg, nullptr);
    view = ViewOfTemplate(*dlg);
    layout = TermLayoutDialog(view, 80, 24);
    ASSERT_EQ(layout.controls.size(), view.controls.size());
  }
  const PmControlView& C(size_t i) const { return view.controls[i]; }
  const TermRect& R(size_t i) const { return layout.controls[i]; }
  PmDialogView view;
  TermLayout layout;
};

TEST_P(LayoutOf, FitsTheStandardTerminal) {
  EXPECT_LE(layout.width, 80);
  EXPECT_LE(layout.height, 24);
}

TEST_P(LayoutOf, ControlsStayInsideTheFrame) {
  for (size_t i = 0; i < view.controls.size(); ++i) {
    // Column 0 belongs to the frame's left side.
    EXPECT_GE(R(i).col, 1) << Describe(C(i), R(i));
    EXPECT_GE(R(i).row, 1) << Describe(C(i), R(i));  // the title line is the frame's
    // Column plus width is the first column after the control. In a layout 80 wide it may be 79 at
    // most, which makes 78 the last usable column and leaves 79 to the frame.
    EXPECT_LE(R(i).col + R(i).width, layout.width - 1) << Describe(C(i), R(i));
    EXPECT_LE(R(i).row + R(i).height, layout.height - 1) << Describe(C(i), R(i));
    EXPECT_GE(R(i).height, C(i).kind == PM_MLE || C(i).kind == PM_GROUPBOX ? 2 : 1) << Describe(C(i), R(i));
  }
}

TEST_P(LayoutOf, NoTwoControlsShareACell) {
  for (size_t i = 0; i < view.controls.size(); ++i)
    for (size_t j = i + 1; j < view.controls.size(); ++j) {
      // A group box shares cells with what it encloses, so pairs with one are left to
      // GroupBoxesHoldTheirControlsAndCrossNoOther.
      if (C(i).kind == PM_GROUPBOX || C(j).kind == PM_GROUPBOX) continue;
      EXPECT_FALSE(Overlap(R(i), R(j))) << Describe(C(i), R(i)) << " and " << Describe(C(j), R(j));
    }
}

TEST_P(LayoutOf, TextsAreNotCut) {
  for (size_t i = 0; i < view.controls.size(); ++i) {
    // The length is taken after the mnemonic has been split off, because the tilde takes no cell
    // on the screen.
    int len = static_cast<int>(TermSplitMnemonic(C(i).text).text.size());
    int decoration = 0;
    switch (C(i).kind) {
      case PM_CHECKBOX:
      case PM_RADIOBUTTON:
      case PM_PUSHBUTTON:
      case PM_GROUPBOX:
        // Four cells go to what is drawn around the text, such as the "[ ] " of a check box or the
        // "[ " and " ]" of a button. "Cycl~e" shows five letters and so needs a width of at least
        // 9.
        decoration = 4;
        break;
      case PM_LABEL:
        break;
      default:
        // Continues the loop over the controls, not the switch: the remaining kinds, such as entry
        // fields, have no fixed caption to measure.
        continue;
    }
    EXPECT_GE(R(i).width, len + decoration) << Describe(C(i), R(i));
  }
}

TEST_P(LayoutOf, GroupBoxesHoldTheirControlsAndCrossNoOther) {
  for (size_t g = 0; g < view.controls.size(); ++g) {
    if (C(g).kind != PM_GROUPBOX) continue;
    const TermRect& box = R(g);
    for (size_t i = 0; i < view.controls.size(); ++i) {
      if (i == g) continue;
      const TermRect& r = R(i);
      // There are three cases for a pair. A control inside the box must lie strictly within its
      // border on all four sides, an unrelated one must not touch the box's cells, and one that
      // encloses the box is passed over here because overlap is expected then.
      if (IsAncestor(layout, g, i)) {
        EXPECT_GT(r.col, box.col) << Describe(C(i), r) << " in " << Describe(C(g), box);
        EXPECT_GT(r.row, box.row) << Describe(C(i), r) << " in " << Describe(C(g), box);
        EXPECT_LT(r.col + r.width, box.col + box.width) << Describe(C(i), r) << " in " << Describe(C(g), box);
        EXPECT_LT(r.row + r.height, box.row + box.height) << Describe(C(i), r) << " in " << Describe(C(g), box);
      } else if (!IsAncestor(layout, i, g)) {
        EXPECT_FALSE(Overlap(r, box)) << Describe(C(i), r) << " crosses " << Describe(C(g), box);
      }
    }
  }
}

// What stands above another in the template stands above it on the screen, and
// what stands left of another on one row stays left of it.
TEST_P(LayoutOf, KeepsTheTemplatesArrangement) {
  for (size_t i = 0; i < view.controls.size(); ++i)
    for (size_t j = 0; j < view.controls.size(); ++j) {
      // Here j starts at 0, unlike in the overlap test, because "above" and "left of" have a
      // direction and a pair has to be tried both ways round.
      if (i == j || C(i).kind == PM_GROUPBOX || C(j).kind == PM_GROUPBOX) continue;
      bool columnsMeet = Meet(R(i).col, R(i).col + R(i).width, R(j).col, R(j).col + R(j).width);
      // The order comes from the template, the shared columns from the screen. Controls with no
      // column in common may take any rows, since neither is seen above the other.
      if (BottomOf(view, C(i)) <= TopOf(view, C(j)) && columnsMeet) {
        EXPECT_LE(R(i).row + R(i).height, R(j).row) << Describe(C(i), R(i)) << " above " << Describe(C(j), R(j));
      }
      bool rowsMeet = Meet(R(i).row, R(i).row + R(i).height, R(j).row, R(j).row + R(j).height);
      // The same rule turned sideways: the horizontal order is binding only for controls that
      // ended up with a screen row in common.
      if (C(i).x + C(i).cx <= C(j).x && rowsMeet) {
        EXPECT_LE(R(i).col + R(i).width, R(j).col) << Describe(C(i), R(i)) << " left of " << Describe(C(j), R(j));
      }
    }
}

// A label and its field, centred on one line of the template, share a row.
TEST_P(LayoutOf, ControlsOnOneTemplateLineShareARow) {
  for (size_t i = 0; i < view.controls.size(); ++i)
    for (size_t j = i + 1; j < view.controls.size(); ++j) {
      if (C(i).kind == PM_GROUPBOX || C(j).kind == PM_GROUPBOX || C(i).kind == PM_MLE || C(j).kind == PM_MLE) continue;
      // Lines are matched only among controls with the same parent; the contents of different
      // boxes may be placed on different rows.
      if (layout.parent[i] != layout.parent[j]) continue;
      // Middles are compared because controls on one line differ in height: in the sample Add
      // Still dialog the label at y 200, height 8, and the spin button at y 198, height 12, both
      // have their middle at 204. Dividing by 2.0 keeps the half unit of an odd height.
      double mi = C(i).y + C(i).cy / 2.0, mj = C(j).y + C(j).cy / 2.0;
      if (std::fabs(mi - mj) <= 2) {
        EXPECT_EQ(R(i).row, R(j).row) << Describe(C(i), R(i)) << " and " << Describe(C(j), R(j));
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LayoutOf, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

struct RoomCase {
  const char* plugin;
  ULONG id;
  int cols, rows;
};

// Less room than a dialog needs: the layout never squeezes controls onto one
// another; it says how much room it needs instead.
TEST(Layout, LessRoomGivesALargerNeedNotAnOverlap) {
  // The first five rooms have fewer than 80 columns, fewer than 24 rows or both; the last is
  // larger than the standard terminal and reaches the comparison at the end of the loop.
  const RoomCase cases[] = {
      {"agstill.so", 100, 60, 24},  {"agstill.so", 100, 80, 16},  {"agstill.so", 100, 40, 10},
      {"agmotion.so", 200, 50, 24}, {"agmotion.so", 200, 80, 10}, {"agmotion.so", 200, 120, 60},
  };
  for (const RoomCase& room : cases) {
    std::string why;
    const PmDialogTemplate* dlg = RealTemplate(room.plugin, room.id, why);
    ASSERT_NE(dlg, nullptr) << why;
    PmDialogView view = ViewOfTemplate(*dlg);
    TermLayout layout = TermLayoutDialog(view, room.cols, room.rows);
    SCOPED_TRACE(std::string(room.plugin) + " in " + std::to_string(room.cols) + "x" + std::to_string(room.rows));
    for (size_t i = 0; i < view.controls.size(); ++i) {
      // The bound is the layout's own width, not the room's, because a layout may come out larger
      // than the room it was offered.
      EXPECT_LE(layout.controls[i].col + layout.controls[i].width, layout.width - 1);
      EXPECT_LE(layout.controls[i].row + layout.controls[i].height, layout.height - 1);
      for (size_t j = i + 1; j < view.controls.size(); ++j)
        if (view.controls[i].kind != PM_GROUPBOX && view.controls[j].kind != PM_GROUPBOX) {
          EXPECT_FALSE(Overlap(layout.controls[i], layout.controls[j]))
              << Describe(view.controls[i], layout.controls[i]) << " and "
              << Describe(view.controls[j], layout.controls[j]);
        }
    }
    // The standard terminal's layout is the one a larger room gets too.
    if (room.cols >= 80 && room.rows >= 24) {
      TermLayout standard = TermLayoutDialog(view, 80, 24);
      // Only the height is compared, so the width may still differ between the two rooms.
      EXPECT_EQ(layout.height, standard.height);
    }
  }
}

TEST(Layout, SqueezesRowsBeforeAskingForMore) {
  std::string why;
  const PmDialogTemplate* dlg = RealTemplate("agmotion.so", 200, why);
  ASSERT_NE(dlg, nullptr) << why;
  PmDialogView view = ViewOfTemplate(*dlg);
  TermLayout roomy = TermLayoutDialog(view, 80, 24);
  // Two rows fewer than the dialog took when it had 24 to choose from. The layout has to find them
  // in its own spacing instead of reporting a larger need.
  TermLayout tight = TermLayoutDialog(view, 80, roomy.height - 2);
  EXPECT_LE(tight.height, roomy.height - 2);
}

TEST(Layout, ASmallDialogIsNotStretched) {
  const PmModuleResources* r = SampleResources();
  for (size_t i = 0; i < r->numDialogs; ++i) {
    if (r->dialogs[i].id != 300) continue;
    PmDialogView view = ViewOfTemplate(r->dialogs[i]);
    TermLayout layout = TermLayoutDialog(view, 200, 60);
    // The dialog is 100 by 44 units, so in a room of 200 by 60 cells it may take at most 36
    // columns and 6 rows.
    EXPECT_LE(layout.width, view.cx / 3 + 3);
    EXPECT_LE(layout.height, view.cy / 12 + 3);
  }
}

}  // namespace
