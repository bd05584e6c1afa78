/*
 * Checks a dialog template against an expected table, then its layout in dialog units and in
 * character cells, and reports each mismatch as a gtest failure. The checks only read the template
 * and are independent of each other, so they can be called in any order. Dialog coordinates start
 * at the bottom left, so a larger y is higher up; character rows are counted from the top. The
 * layout checks find controls by id, while the table check goes by position. An ASSERT here ends
 * only its own function, and the calling test goes on.
 */
#include "tests/plugin/TemplateLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Returns the first control with this id, so an id used several times leads only to the first one.
// A miss is reported here, and callers need only skip the null pointer.
const PmControlTemplate* Find(const PmDialogTemplate& dlg, USHORT id) {
  for (size_t i = 0; i < dlg.numControls; ++i)
    if (dlg.controls[i].id == id) return &dlg.controls[i];
  ADD_FAILURE() << "no control " << id;
  return nullptr;
}

// True only if all the given bits are set, so several styles can be asked for in one call.
bool Has(ULONG style, ULONG bits) { return (style & bits) == bits; }

// Edges that touch don't overlap: a control from 0 with width 10 and one starting at 10 are apart,
// as 10 < 10 is false.
bool Overlap(const PmControlTemplate& a, const PmControlTemplate& b) {
  return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
}

// Shared edges count as inside here; the character screen check is stricter.
bool Contains(const PmControlTemplate& outer, const PmControlTemplate& inner) {
  return inner.x >= outer.x && inner.x + inner.cx <= outer.x + outer.cx && inner.y >= outer.y &&
         inner.y + inner.cy <= outer.y + outer.cy;
}

// The tilde marks the mnemonic and takes up no column, so "Cycl~e" counts as 5. A null text counts
// as empty.
size_t VisibleLength(const char* text) {
  std::string s = text != nullptr ? text : "";
  return s.size() - static_cast<size_t>(std::count(s.begin(), s.end(), '~'));
}

// The character cells a control covers.
struct Cells {
  // Both ends are included, and row 0 is the top one.
  int col0, col1, row0, row1;
};

// Compares with <= because the ends are included: two controls that both use column 5 do meet.
bool Meet(const Cells& a, const Cells& b) {
  return a.col0 <= b.col1 && b.col0 <= a.col1 && a.row0 <= b.row1 && b.row0 <= a.row1;
}

}  // namespace

void ExpectTemplate(const PmDialogTemplate& dlg, const std::vector<ExpectedControl>& controls) {
  EXPECT_TRUE(Has(dlg.frameStyle, FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER));
  // Has to stop on a difference, since the loop uses one index for both lists.
  ASSERT_EQ(dlg.numControls, controls.size());
  for (size_t i = 0; i < controls.size(); ++i) {
    const PmControlTemplate& c = dlg.controls[i];
    EXPECT_EQ(c.id, controls[i].id) << "control " << i;
    EXPECT_EQ(c.kind, controls[i].kind) << "control " << c.id;
    EXPECT_STREQ(c.text, controls[i].text) << "control " << c.id;
    EXPECT_TRUE(Has(c.style, WS_VISIBLE)) << c.id;
    EXPECT_GE(c.x, 0) << c.id;
    EXPECT_GE(c.y, 0) << c.id;
    EXPECT_LE(c.x + c.cx, dlg.cx) << c.id;
    EXPECT_LE(c.y + c.cy, dlg.cy) << c.id;
    // The low style bits mean different things for each kind of control, so BS_DEFAULT is looked
    // at for push buttons only.
    bool isDefault = c.kind == PM_PUSHBUTTON && Has(c.style, BS_DEFAULT);
    EXPECT_EQ(isDefault, c.id == DID_OK) << "only OK is the default button: " << c.id;
    if (c.id == DID_OK) {
      EXPECT_TRUE(Has(c.style, WS_TABSTOP));
    }
    if (c.id == DID_CANCEL) {
      EXPECT_FALSE(Has(c.style, WS_TABSTOP));
    }
    switch (c.kind) {
      case PM_ENTRYFIELD:
        EXPECT_TRUE(Has(c.style, ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP)) << c.id;
        break;
      case PM_MLE:
        EXPECT_TRUE(Has(c.style, MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL | WS_TABSTOP)) << c.id;
        EXPECT_FALSE(Has(c.style, MLS_WORDWRAP)) << c.id;
        break;
      case PM_SPINBUTTON:
        EXPECT_TRUE(Has(c.style, SPBS_NUMERICONLY | SPBS_MASTER | SPBS_FASTSPIN | SPBS_JUSTLEFT | WS_TABSTOP));
        break;
      case PM_CHECKBOX:
        // The low four bits hold the button type as a number, not as separate flags, so they are
        // masked and compared whole.
        EXPECT_EQ(c.style & 0xf, ULONG{BS_AUTOCHECKBOX}) << c.id;
        break;
      case PM_RADIOBUTTON:
        EXPECT_EQ(c.style & 0xf, ULONG{BS_AUTORADIOBUTTON}) << c.id;
        break;
      default:
        break;
    }
  }
  // The radio buttons are one group: the first starts it, none of the others
  // does, and the control after the last one starts the next group.
  std::vector<size_t> radios;
  for (size_t i = 0; i < dlg.numControls; ++i)
    if (dlg.controls[i].kind == PM_RADIOBUTTON) radios.push_back(i);
  if (!radios.empty()) {
    // With radio buttons at 4, 5 and 6 this is 6 - 4 + 1 = 3, their count; any other control
    // between them makes it larger.
    EXPECT_EQ(radios.back() - radios.front() + 1, radios.size()) << "radio buttons side by side in template order";
    EXPECT_TRUE(Has(dlg.controls[radios.front()].style, WS_GROUP | WS_TABSTOP));
    for (size_t k = 1; k < radios.size(); ++k) EXPECT_FALSE(Has(dlg.controls[radios[k]].style, WS_GROUP));
    if (radios.back() + 1 < dlg.numControls) {
      EXPECT_TRUE(Has(dlg.controls[radios.back() + 1].style, WS_GROUP));
    }
  }
  // No control covers another, but for the group boxes around their contents.
  for (size_t i = 0; i < dlg.numControls; ++i)
    for (size_t j = i + 1; j < dlg.numControls; ++j) {
      const PmControlTemplate& a = dlg.controls[i];
      const PmControlTemplate& b = dlg.controls[j];
      if (a.kind == PM_GROUPBOX && b.kind == PM_GROUPBOX) {
        EXPECT_FALSE(Overlap(a, b)) << a.id << " and " << b.id;
      } else if (a.kind == PM_GROUPBOX || b.kind == PM_GROUPBOX) {
        const PmControlTemplate& group = a.kind == PM_GROUPBOX ? a : b;
        const PmControlTemplate& other = a.kind == PM_GROUPBOX ? b : a;
        // A control is either wholly inside a group box or wholly outside it.
        EXPECT_TRUE(!Overlap(group, other) || Contains(group, other)) << other.id << " half in group " << group.id;
      } else {
        EXPECT_FALSE(Overlap(a, b)) << a.id << " and " << b.id;
      }
    }
}

void ExpectInside(const PmDialogTemplate& dlg, USHORT group, const std::vector<USHORT>& ids) {
  const PmControlTemplate* g = Find(dlg, group);
  ASSERT_NE(g, nullptr);
  for (USHORT id : ids) {
    const PmControlTemplate* c = Find(dlg, id);
    if (c != nullptr) {
      EXPECT_TRUE(Contains(*g, *c)) << id << " in group " << group;
    }
  }
}

void ExpectAbove(const PmDialogTemplate& dlg, USHORT upper, USHORT lower) {
  const PmControlTemplate* u = Find(dlg, upper);
  const PmControlTemplate* l = Find(dlg, lower);
  if (u != nullptr && l != nullptr) {
    // The lower edge of the upper control must not be below the top edge of the lower one;
    // touching is allowed.
    EXPECT_GE(u->y, l->y + l->cy) << upper << " above " << lower;
  }
}

void ExpectLeftOf(const PmDialogTemplate& dlg, USHORT left, USHORT right) {
  const PmControlTemplate* a = Find(dlg, left);
  const PmControlTemplate* b = Find(dlg, right);
  if (a == nullptr || b == nullptr) return;
  EXPECT_LE(a->x + a->cx, b->x) << left << " left of " << right;
  // Side by side: their heights share some rows.
  EXPECT_TRUE(a->y < b->y + b->cy && b->y < a->y + a->cy) << left << " beside " << right;
}

void ExpectFitsCharacterScreen(const PmDialogTemplate& dlg) {
  const int kColumns = 78, kRows = 22;  // inside the frame, below the title
  // Rows are at least 8 units high and grow for tall dialogs: a height of 250 gives 250 / 22,
  // about 11.4 units a row, while anything up to 176 stays at 8.
  const double unitsPerRow = std::max(8.0, dlg.cy / static_cast<double>(kRows));
  // Turns y upside down: at a height of 250, y = 100 lies 150 units below the top, which is row
  // 13.
  auto rowOf = [&](double y) { return static_cast<int>(std::floor((dlg.cy - y) / unitsPerRow)); };
  std::vector<Cells> cells(dlg.numControls);
  for (size_t i = 0; i < dlg.numControls; ++i) {
    const PmControlTemplate& c = dlg.controls[i];
    Cells& k = cells[i];
    k.col0 = c.x / 4;
    // The last unit covered is x + cx - 1, so a control of width 8 at 0 takes columns 0 and 1, not
    // 2.
    k.col1 = (c.x + c.cx - 1) / 4;
    if (c.kind == PM_GROUPBOX || c.kind == PM_MLE) {
      // Border rows at the top and bottom edges, room between them.
      k.row0 = rowOf(c.y + c.cy);
      k.row1 = rowOf(c.y);
      EXPECT_GE(k.row1 - k.row0, 2) << c.id << " has no inside rows";
    } else {
      // One row, taken at the control's middle whatever its height; 2.0 keeps the half unit of odd
      // heights.
      k.row0 = k.row1 = rowOf(c.y + c.cy / 2.0);
    }
    EXPECT_GE(k.row0, 0) << c.id;
    EXPECT_LT(k.row1, kRows) << c.id;
    EXPECT_LT(k.col1, kColumns) << c.id;
    int width = k.col1 - k.col0 + 1;
    size_t text = VisibleLength(c.text);
    switch (c.kind) {
      case PM_LABEL:
        EXPECT_LE(text, static_cast<size_t>(width)) << c.id << " text cut";
        break;
      case PM_CHECKBOX:
      case PM_RADIOBUTTON:
      case PM_PUSHBUTTON:
        EXPECT_LE(text + 4, static_cast<size_t>(width)) << c.id << " text cut";  // "[x] " or "< " " >"
        break;
      case PM_GROUPBOX:
        // Two columns go to the corners of the box.
        EXPECT_LE(text + 2, static_cast<size_t>(width)) << c.id << " caption cut";
        break;
      default:
        EXPECT_GE(width, 3) << c.id;
    }
  }
  for (size_t i = 0; i < dlg.numControls; ++i)
    for (size_t j = i + 1; j < dlg.numControls; ++j) {
      const PmControlTemplate& a = dlg.controls[i];
      const PmControlTemplate& b = dlg.controls[j];
      bool aGroup = a.kind == PM_GROUPBOX, bGroup = b.kind == PM_GROUPBOX;
      if (aGroup != bGroup) {
        // A control in a group stays off its border; any other stays off the box.
        const Cells& g = aGroup ? cells[i] : cells[j];
        const Cells& o = aGroup ? cells[j] : cells[i];
        // Strict comparisons, so that the control leaves the box's border row or column free.
        bool inside = o.col0 > g.col0 && o.col1 < g.col1 && o.row0 > g.row0 && o.row1 < g.row1;
        EXPECT_TRUE(inside || !Meet(g, o)) << (aGroup ? b.id : a.id) << " on the border of " << (aGroup ? a.id : b.id);
      } else {
        // Two group boxes come here as well, so neighbouring boxes may not share even a border
        // column.
        EXPECT_FALSE(Meet(cells[i], cells[j])) << a.id << " and " << b.id << " share character cells";
      }
    }
}
