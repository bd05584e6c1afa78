#include "pm/terminal/Layout.h"

#include <algorithm>
#include <cmath>

#include "pm/terminal/Mnemonic.h"

namespace {

// A terminal cell is about 3 dialog units wide, and dialogs put their controls
// about 12 units apart; a small dialog is not stretched beyond that.
constexpr double kMostColsPerUnit = 1.0 / 3.0;
constexpr double kMostRowsPerUnit = 1.0 / 12.0;
constexpr int kGap = 1;  // blank cells between controls side by side

struct Item {
  const PmControlView* c;
  double left, right, top, bottom;  // dialog units, `top` < `bottom` counted from the dialog's top
  int parent = -1;
  int depth = 0;
  int col = 0, width = 0;
  int scaledCol = 0, scaledWidth = 0;  // before any nudging
};

double Center(double a, double b) { return (a + b) / 2; }

// Two controls stand side by side when they share at least half the height of the shorter one.
bool Beside(const Item& a, const Item& b) {
  double overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  double smaller = std::min(a.bottom - a.top, b.bottom - b.top);
  return overlap > 0 && overlap >= smaller / 2;
}

bool Inside(const Item& group, double x, double t) {
  return x > group.left && x < group.right && t > group.top && t < group.bottom;
}

// The innermost group box that holds the centre of each control.
void FindParents(std::vector<Item>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    double x = Center(items[i].left, items[i].right), t = Center(items[i].top, items[i].bottom);
    double area = (items[i].right - items[i].left) * (items[i].bottom - items[i].top);
    double best = 0;
    for (size_t g = 0; g < items.size(); ++g) {
      if (g == i || items[g].c->kind != PM_GROUPBOX || !Inside(items[g], x, t)) continue;
      double gArea = (items[g].right - items[g].left) * (items[g].bottom - items[g].top);
      if (gArea <= area) continue;
      if (items[i].parent < 0 || gArea < best) {
        items[i].parent = static_cast<int>(g);
        best = gArea;
      }
    }
  }
  for (Item& item : items) {
    int depth = 0;
    for (int p = item.parent; p >= 0 && depth <= static_cast<int>(items.size());
         p = items[static_cast<size_t>(p)].parent)
      ++depth;
    item.depth = depth;
  }
}

// Places the controls of one container between columns lo and hi (hi excluded):
// left to right, each after the ones beside it; pulled back from the right edge
// when that leaves the room. Returns how many columns were missing for that.
int SolveColumns(std::vector<Item>& items, const std::vector<size_t>& members, int lo, int hi) {
  std::vector<size_t> order = members;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].col < items[b].col; });
  // The least room the controls need: each as far left as the ones beside it allow.
  std::vector<int> tight(order.size(), lo);
  int tightEnd = lo;
  for (size_t k = 0; k < order.size(); ++k) {
    for (size_t j = 0; j < k; ++j)
      if (Beside(items[order[j]], items[order[k]]))
        tight[k] = std::max(tight[k], tight[j] + items[order[j]].width + kGap);
    tightEnd = std::max(tightEnd, tight[k] + items[order[k]].width);
  }
  if (tightEnd > hi) {
    for (size_t k = 0; k < order.size(); ++k) items[order[k]].col = tight[k];
    return tightEnd - hi;
  }
  int end = lo;
  for (size_t k = 0; k < order.size(); ++k) {
    Item& item = items[order[k]];
    item.col = std::max(item.col, lo);
    for (size_t j = 0; j < k; ++j)
      if (Beside(items[order[j]], item))
        item.col = std::max(item.col, items[order[j]].col + items[order[j]].width + kGap);
    end = std::max(end, item.col + item.width);
  }
  if (end <= hi) return 0;
  for (size_t k = order.size(); k-- > 0;) {
    Item& item = items[order[k]];
    int limit = hi;
    for (size_t j = k + 1; j < order.size(); ++j)
      if (Beside(items[order[j]], item)) limit = std::min(limit, items[order[j]].col - kGap);
    item.col = std::max(tight[k], std::min(item.col, limit - item.width));
  }
  return 0;
}

// One row band of the vertical placement: a control, several controls side by
// side on one line, or the top or bottom border of a group box.
struct Band {
  std::vector<size_t> members;
  double key;      // position from the top, dialog units
  int rank;        // at one position: top borders, then controls, then bottom borders
  int fullHeight;  // rows from the scaled size
  int wanted;      // row from the scaled position
  int height = 1;
  int row = 0;
  int groupTop = -1, groupBottom = -1;  // the group box whose border this is
};

bool Descends(const std::vector<Item>& items, size_t child, size_t group) {
  for (int p = items[child].parent; p >= 0; p = items[static_cast<size_t>(p)].parent)
    if (static_cast<size_t>(p) == group) return true;
  return false;
}

bool ColumnsMeet(const Item& a, const Item& b) { return a.col < b.col + b.width && b.col < a.col + a.width; }

// Whether band `a` (above) and band `b` may not share rows.
bool MustStack(const std::vector<Item>& items, const Band& a, const Band& b) {
  for (size_t i : a.members)
    for (size_t j : b.members) {
      if (i == j) return true;  // the two borders of one group box
      if (Descends(items, i, j) || Descends(items, j, i)) return true;
      if (ColumnsMeet(items[i], items[j])) return true;
    }
  return false;
}

// The row that a horizontal edge (a group box's border, a field's top or bottom) falls on.
int EdgeRow(double t, double rowsPerUnit) { return std::max(0, static_cast<int>(std::floor(t * rowsPerUnit))); }

std::vector<Band> MakeBands(const std::vector<Item>& items, double rowsPerUnit) {
  std::vector<Band> bands;
  std::vector<int> bandOf(items.size(), -1);
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    if (item.c->kind == PM_GROUPBOX) {
      Band top{{i}, item.top, 0, 1, EdgeRow(item.top, rowsPerUnit)};
      top.groupTop = static_cast<int>(i);
      Band bottom{{i}, item.bottom, 2, 1, EdgeRow(item.bottom, rowsPerUnit)};
      bottom.groupBottom = static_cast<int>(i);
      bands.push_back(top);
      bands.push_back(bottom);
      continue;
    }
    bool oneLine = item.c->kind != PM_MLE;
    double mid = Center(item.top, item.bottom);
    // A one-line control goes on the row of its middle; a multi-line field spans
    // the rows of its edges, and shows at least two lines.
    int wanted = oneLine ? EdgeRow(mid, rowsPerUnit) : EdgeRow(item.top, rowsPerUnit);
    int height = oneLine ? 1 : std::max(2, EdgeRow(item.bottom, rowsPerUnit) - wanted + 1);
    // A one-line control beside an earlier one in the same container joins its line.
    int join = -1;
    if (oneLine)
      for (size_t j = 0; j < i && join < 0; ++j)
        if (bandOf[j] >= 0 && items[j].c->kind != PM_MLE && items[j].c->kind != PM_GROUPBOX &&
            items[j].parent == item.parent && Beside(items[j], item))
          join = bandOf[j];
    if (join >= 0) {
      Band& band = bands[static_cast<size_t>(join)];
      band.members.push_back(i);
      band.wanted = std::min(band.wanted, wanted);
      band.key = std::min(band.key, mid);
      bandOf[i] = join;
      continue;
    }
    bandOf[i] = static_cast<int>(bands.size());
    bands.push_back(Band{{i}, mid, 1, height, wanted, height});
  }
  std::stable_sort(bands.begin(), bands.end(),
                   [](const Band& a, const Band& b) { return a.key != b.key ? a.key < b.key : a.rank < b.rank; });
  return bands;
}

// Each band as high as its scaled position asks, and below every band it must
// not share rows with. Returns the rows used.
int PlaceBands(const std::vector<Item>& items, std::vector<Band>& bands, double wantedScale) {
  int used = 0;
  for (size_t b = 0; b < bands.size(); ++b) {
    Band& band = bands[b];
    band.row = static_cast<int>(std::floor(band.wanted * wantedScale));
    // A multi-line field gives up lines too, down to two.
    band.height = band.fullHeight <= 2 ? band.fullHeight
                                       : std::max(2, static_cast<int>(std::lround(band.fullHeight * wantedScale)));
    for (size_t a = 0; a < b; ++a)
      if (MustStack(items, bands[a], band)) band.row = std::max(band.row, bands[a].row + bands[a].height);
    used = std::max(used, band.row + band.height);
  }
  return used;
}

}  // namespace

int TermNaturalWidth(const PmControlView& c) {
  int len = static_cast<int>(TermSplitMnemonic(c.text).text.size());
  switch (c.kind) {
    case PM_LABEL:
      return std::max(1, len);
    case PM_GROUPBOX:
      return len + 4;  // corner, blank, caption, blank, corner
    case PM_ENTRYFIELD:
      return 4;
    case PM_MLE:
      return 8;
    case PM_SPINBUTTON:
      return std::min(std::max(c.textLimit, 1), 11) + 4;  // "[", text, "]", two arrows
    case PM_CHECKBOX:
    case PM_RADIOBUTTON:
      return len + 4;  // "[x] " or "(*) "
    case PM_PUSHBUTTON:
      return len + 4;  // "[ " text " ]"
  }
  return len;
}

TermLayout TermLayoutDialog(const PmDialogView& view, int maxCols, int maxRows) {
  const double cx = std::max<double>(view.cx, 1), cy = std::max<double>(view.cy, 1);
  const double colsPerUnit = std::min(std::max(maxCols - 2, 1) / cx, kMostColsPerUnit);
  const double rowsPerUnit = std::min(std::max(maxRows - 2, 1) / cy, kMostRowsPerUnit);

  std::vector<Item> items;
  for (const PmControlView& c : view.controls) {
    Item item{&c, static_cast<double>(c.x), static_cast<double>(c.x + c.cx), cy - (c.y + c.cy), cy - c.y};
    int left = static_cast<int>(std::lround(item.left * colsPerUnit));
    int right = static_cast<int>(std::lround(item.right * colsPerUnit));
    item.scaledCol = left + 1;  // past the frame's left border
    int natural = TermNaturalWidth(c);
    bool fixedWidth = c.kind == PM_LABEL || c.kind == PM_CHECKBOX || c.kind == PM_RADIOBUTTON;
    item.scaledWidth = fixedWidth ? natural : std::max(natural, right - left);
    items.push_back(item);
  }
  FindParents(items);
  std::vector<int> extra(items.size(), 0);  // columns a group box was widened by

  // Columns: the frame's controls first, then the inside of each group box,
  // outer ones first. A group box too narrow for what it holds is widened, and
  // everything placed again; a frame too narrow grows at the end.
  const int titleRoom = static_cast<int>(view.title.size()) + 6;
  int frameWidth = 0;
  int maxDepth = 0;
  for (const Item& item : items) maxDepth = std::max(maxDepth, item.depth);
  for (size_t round = 0; round <= items.size() + 1; ++round) {
    frameWidth = std::max(static_cast<int>(std::lround(cx * colsPerUnit)) + 2, titleRoom);
    frameWidth = std::min(frameWidth, std::max(maxCols, titleRoom));
    for (size_t i = 0; i < items.size(); ++i) {
      items[i].col = items[i].scaledCol;
      items[i].width = items[i].scaledWidth + extra[i];
    }
    bool widened = false;
    for (int depth = 0; depth <= maxDepth; ++depth) {
      std::vector<int> containers;
      if (depth == 0) containers.push_back(-1);
      for (size_t g = 0; g < items.size(); ++g)
        if (items[g].c->kind == PM_GROUPBOX && items[g].depth == depth - 1) containers.push_back(static_cast<int>(g));
      for (int container : containers) {
        std::vector<size_t> members;
        for (size_t i = 0; i < items.size(); ++i)
          if (items[i].parent == container && items[i].depth == depth) members.push_back(i);
        if (container < 0) {
          // Controls that do not fit stand packed past the right edge; the frame grows below.
          SolveColumns(items, members, 1, frameWidth - 1);
        } else {
          const Item& g = items[static_cast<size_t>(container)];
          int missing = SolveColumns(items, members, g.col + 1, g.col + g.width - 1);
          if (missing > 0) {
            extra[static_cast<size_t>(container)] += missing;
            widened = true;
          }
        }
      }
    }
    if (!widened) break;
  }
  for (const Item& item : items) frameWidth = std::max(frameWidth, item.col + item.width + 1);

  // Rows: as the scaled positions ask, squeezed towards plain stacking until the frame fits.
  std::vector<Band> bands = MakeBands(items, rowsPerUnit);
  int used = 0;
  for (int step = 50; step >= 0; --step) {
    used = PlaceBands(items, bands, step / 50.0);
    if (used + 2 <= maxRows) break;
  }

  TermLayout layout;
  layout.width = frameWidth;
  layout.height = used + 2;
  layout.controls.assign(items.size(), TermRect{0, 0, 0, 0});
  layout.parent.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    layout.controls[i].col = items[i].col;
    layout.controls[i].width = items[i].width;
    layout.parent[i] = items[i].parent;
  }
  for (const Band& band : bands) {
    for (size_t i : band.members) {
      TermRect& r = layout.controls[i];
      if (band.groupTop >= 0) {
        r.row = band.row + 1;
      } else if (band.groupBottom >= 0) {
        r.height = band.row + 1 - r.row + 1;
      } else {
        r.row = band.row + 1;  // below the title line
        r.height = band.height;
      }
    }
  }
  return layout;
}
