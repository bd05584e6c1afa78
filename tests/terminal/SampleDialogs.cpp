/*
 * Supplies dialogs for tests without loading a plug-in: four control tables are tied together in
 * one static module, which SampleResources hands out. ViewOfTemplate turns a template, from this
 * module or from a real plug-in, into the PmDialogView that the layout works on. A view keeps the
 * template's order of controls, so one index serves both.
 */
#include "tests/terminal/SampleDialogs.h"

namespace {

// Style sets shared by the tables below. The field, check box and multi-line sets carry
// WS_TABSTOP; the label and group box sets do not.
constexpr ULONG kField = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL;
constexpr ULONG kText = WS_VISIBLE | SS_TEXT | DT_LEFT;
constexpr ULONG kGroup = WS_VISIBLE | SS_GROUPBOX;
constexpr ULONG kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr ULONG kMle = WS_VISIBLE | WS_TABSTOP | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL;

// The four numbers after the style are x, y, width and height, with y counted from the bottom:
// File Name at 232 is near the top of a dialog 250 high, the buttons at 6 are at its foot. The
// order of entries is not the order on the screen; the label Num Frames, for one, stands far from
// its spin button. Id 65535 is used by several labels, so an id does not always name one control.
const PmControlTemplate kStill[] = {
    {553, PM_GROUPBOX, "Animation", kGroup, 4, 130, 112, 92},
    {158, PM_LABEL, "Num Frames", kText, 10, 200, 50, 8},
    {555, PM_GROUPBOX, "Colormaps", kGroup, 122, 146, 113, 76},
    {561, PM_LABEL, "File Name", kText, 8, 232, 44, 8},
    {102, PM_GROUPBOX, "Cell", kGroup, 122, 118, 113, 26},
    {65535, PM_LABEL, "GIF Comment", kText, 8, 114, 60, 8},
    {65535, PM_LABEL, "Cell Comment", kText, 8, 68, 60, 8},
    {103, PM_LABEL, "Delay", kText, 128, 124, 30, 8},
    {105, PM_LABEL, "Palette", kText, 128, 202, 36, 8},
    {855, PM_ENTRYFIELD, "", kField | WS_GROUP, 56, 232, 176, 8},
    {109, PM_LABEL, "Size", kText, 10, 150, 24, 8},
    {862, PM_SPINBUTTON, "", WS_VISIBLE | WS_TABSTOP | SPBS_NUMERICONLY | SPBS_MASTER | SPBS_FASTSPIN | SPBS_JUSTLEFT,
     64, 198, 40, 12},
    {863, PM_CHECKBOX, "Cycl~e", kCheck, 10, 176, 40, 10},
    {857, PM_ENTRYFIELD, "", kField, 54, 177, 26, 8},
    {113, PM_ENTRYFIELD, "", kField, 36, 150, 32, 8},
    {557, PM_LABEL, "times", kText, 84, 177, 26, 8},
    {114, PM_ENTRYFIELD, "", kField, 76, 150, 32, 8},
    {65535, PM_LABEL, "Transparent", kText, 128, 178, 54, 8},
    {108, PM_ENTRYFIELD, "", kField, 170, 202, 58, 8},
    {112, PM_CHECKBOX, "Attempt re~map", kCheck, 128, 189, 90, 10},
    {110, PM_ENTRYFIELD, "", kField, 190, 178, 30, 8},
    {858, PM_CHECKBOX, "~Skip similar locals", kCheck, 128, 165, 100, 10},
    {104, PM_ENTRYFIELD, "", kField, 170, 124, 50, 8},
    {101, PM_MLE, "", kMle, 8, 78, 224, 34},
    {2, PM_PUSHBUTTON, "~Cancel", WS_VISIBLE | BS_PUSHBUTTON, 126, 6, 50, 14},
    {1, PM_PUSHBUTTON, "C~reate", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 182, 6, 50, 14},
    {859, PM_MLE, "", kMle, 8, 30, 224, 36},
    {65535, PM_LABEL, "Max Colors", kText, 128, 152, 50, 8},
    {106, PM_ENTRYFIELD, "", kField, 190, 152, 30, 8},
};

// The radio buttons form one group: ~Unspecified opens it with WS_GROUP, the next three have no
// such style, and ~Cancel starts the following group. Another control put between them, or
// WS_GROUP on one of the three, would split the group. Their y falls from 112 to 70, so here the
// order in the table is also the order from top to bottom.
const PmControlTemplate kMotion[] = {
    {553, PM_GROUPBOX, "Cell", kGroup, 4, 58, 150, 98},
    {557, PM_LABEL, "Position", kText, 10, 122, 40, 8},
    {65535, PM_LABEL, "Comment", kText, 8, 46, 50, 8},
    {206, PM_CHECKBOX, "Auto-C~rop", kCheck | WS_GROUP, 10, 136, 70, 10},
    {204, PM_ENTRYFIELD, "", kField, 56, 122, 36, 8},
    {201, PM_ENTRYFIELD, "", kField, 100, 122, 36, 8},
    {202, PM_LABEL, "0/0", kText, 200, 144, 40, 8},
    {207, PM_LABEL, "Delay", kText, 10, 92, 30, 8},
    {203, PM_CHECKBOX, "~Expand & Store", kCheck, 10, 106, 90, 10},
    {209, PM_ENTRYFIELD, "", kField, 56, 92, 50, 8},
    {205, PM_MLE, "", kMle | WS_GROUP, 8, 26, 254, 18},
    {208, PM_GROUPBOX, "Disposal", kGroup, 160, 58, 104, 80},
    {215, PM_RADIOBUTTON, "~Unspecified", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 166, 112, 90, 10},
    {214, PM_RADIOBUTTON, "Do~n't dispose", WS_VISIBLE | BS_AUTORADIOBUTTON, 166, 98, 90, 10},
    {212, PM_RADIOBUTTON, "Restore ~background", WS_VISIBLE | BS_AUTORADIOBUTTON, 166, 84, 94, 10},
    {213, PM_RADIOBUTTON, "Restore ~previous", WS_VISIBLE | BS_AUTORADIOBUTTON, 166, 70, 94, 10},
    {2, PM_PUSHBUTTON, "~Cancel", WS_VISIBLE | WS_GROUP | BS_PUSHBUTTON, 156, 4, 50, 14},
    {1, PM_PUSHBUTTON, "~Add", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 212, 4, 50, 14},
    {210, PM_LABEL, "Max Colors", kText, 10, 76, 50, 8},
    {211, PM_ENTRYFIELD, "", kField, 62, 76, 30, 8},
};

// The smallest case: a label and a field at the same y 30 with a button below. LayoutTest relies
// on the dialog's 100 by 44 units to check that a large terminal does not stretch it.
const PmControlTemplate kSmall[] = {
    {10, PM_LABEL, "Name", kText, 4, 30, 24, 8},
    {11, PM_ENTRYFIELD, "", kField, 30, 30, 60, 8},
    {1, PM_PUSHBUTTON, "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFAULT, 40, 4, 40, 14},
};

// Labels whose text is wider than their box, a field right after each, and a
// group box inside another.
const PmControlTemplate kAwkward[] = {
    {20, PM_GROUPBOX, "Outer", kGroup, 2, 20, 196, 70},
    {21, PM_GROUPBOX, "Inner", kGroup, 6, 26, 120, 40},
    {22, PM_LABEL, "A rather long label", kText, 10, 40, 30, 8},
    {23, PM_ENTRYFIELD, "", kField, 42, 40, 40, 8},
    {24, PM_LABEL, "Beside", kText, 130, 40, 20, 8},
    {25, PM_ENTRYFIELD, "", kField, 152, 40, 40, 8},
    {26, PM_CHECKBOX, "Over the inner box", kCheck, 10, 72, 60, 10},
    {1, PM_PUSHBUTTON, "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFAULT, 150, 2, 40, 14},
};

template <size_t N>
constexpr size_t Count(const PmControlTemplate (&)[N]) {
  // Taking the array by reference keeps its length in the type, so the counts follow the tables
  // when a control is added. A plain pointer would not compile here.
  return N;
}

// Ids have to be unique within this table, because searches such as the one in LayoutTest stop at
// the first match. The two numbers before a table's name are the dialog's width and height in the
// same units as its controls.
const PmDialogTemplate kDialogs[] = {
    {100, "KV+T Animated GIF (1) - Add Still [v1.1]", FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 239, 250, kStill,
     Count(kStill)},
    {200, "KV+T Animated GIF (2) - Add Motion [v1.1]", FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 269, 161, kMotion,
     Count(kMotion)},
    {300, "Small", FCF_TITLEBAR | FCF_DLGBORDER, 100, 44, kSmall, Count(kSmall)},
    {400, "Awkward", FCF_TITLEBAR | FCF_DLGBORDER, 200, 94, kAwkward, Count(kAwkward)},
};

// The count is computed from the array, so a dialog added above is found without a change here.
const PmModuleResources kResources = {kDialogs, sizeof kDialogs / sizeof kDialogs[0], nullptr, 0};

}  // namespace

// The module is static data: the pointer stays good for the whole run, and the caller must not
// free it.
const PmModuleResources* SampleResources() { return &kResources; }

PmDialogView ViewOfTemplate(const PmDialogTemplate& dlg) {
  PmDialogView view;
  view.hwnd = NULLHANDLE;
  view.templateId = dlg.id;
  // A std::string must not be made from a null pointer, so a template without a title gets an
  // empty one. The control texts below are treated in the same way.
  view.title = dlg.title != nullptr ? dlg.title : "";
  view.cx = dlg.cx;
  view.cy = dlg.cy;
  for (size_t i = 0; i < dlg.numControls; ++i) {
    const PmControlTemplate& t = dlg.controls[i];
    // A template has no text limit of its own in these tables, so one is chosen by kind: 3 for a
    // spin button, 254 for a multi-line field and 32 for anything else, labels and buttons
    // included.
    int limit = t.kind == PM_SPINBUTTON ? 3 : t.kind == PM_MLE ? 254 : 32;
    // The values are matched to the members by position, so their order has to follow the
    // declaration of PmControlView.
    view.controls.push_back(
        PmControlView{t.id, t.kind, t.style, t.x, t.y, t.cx, t.cy, t.text != nullptr ? t.text : "", 0, limit, 0, 0, 0});
  }
  return view;
}
