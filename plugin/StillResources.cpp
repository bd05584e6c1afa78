// agstill's resources: dialog 100 and the string table.
//
// Layout: the controls sit on rows 12 dialog units apart (row k centred at
// 240 - 12k); a group box or multi-line field has its edges on the centres of
// its first and last rows. A character-cell display with at most 12 units per
// row then keeps every control on a row of its own.
#include "plugin/DLGAGIF1.h"
#include "plugin/PluginResources.h"

namespace {

// The tables below are constant data linked upward: controls into a dialog template, then
// templates and strings into the module table that PluginResources hands out. The style constants
// give each family of controls one set of flags. Every one has WS_GROUP, so each control starts a
// group of its own. Labels and group boxes lack WS_TABSTOP, so the search for the first tab stop
// passes over them.
constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE | WS_GROUP;
constexpr ULONG kGroupBox = SS_GROUPBOX | WS_VISIBLE | WS_GROUP;
constexpr ULONG kEntry = ES_LEFT | ES_MARGIN | ES_AUTOSCROLL | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kMle = MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kSpin =
    SPBS_MASTER | SPBS_NUMERICONLY | SPBS_FASTSPIN | SPBS_JUSTLEFT | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kCheck = BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kDefaultButton = BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kButtonNoTab = BS_PUSHBUTTON | WS_VISIBLE | WS_GROUP;

// Order matters: controls are created in this order, and the first with WS_TABSTOP, here
// DID_GIFFILENAME, goes to WM_INITDLG as the initial focus. y counts upwards from the bottom edge:
// File Name at 236 with height 8 is centred on 240, row 0; the buttons at 5 with height 14 on 12,
// row 19. Several labels share DID_NONE, so that id cannot tell them apart.
const PmControlTemplate kControls[] = {
    {DID_ANIMATION_GROUP, PM_GROUPBOX, "Animation", kGroupBox, 4, 156, 112, 72},
    {DID_NUMFRAMES_LABEL, PM_LABEL, "Num Frames", kLabel, 10, 212, 44, 8},
    {DID_COLORMAPS_GROUP, PM_GROUPBOX, "Colormaps", kGroupBox, 120, 156, 115, 72},
    {DID_FILENAME_LABEL, PM_LABEL, "File Name", kLabel, 6, 236, 44, 8},
    {DID_CELL_GROUP, PM_GROUPBOX, "Cell", kGroupBox, 120, 120, 115, 24},
    {DID_NONE, PM_LABEL, "GIF Comment", kLabel, 6, 92, 48, 8},
    {DID_NONE, PM_LABEL, "Cell Comment", kLabel, 6, 44, 50, 8},
    {DID_DELAY_LABEL, PM_LABEL, "Delay", kLabel, 126, 128, 48, 8},
    {DID_PALETTE_LABEL, PM_LABEL, "Palette", kLabel, 126, 212, 36, 8},
    {DID_GIFFILENAME, PM_ENTRYFIELD, "", kEntry, 54, 236, 178, 8},
    {DID_SIZE_LABEL, PM_LABEL, "Size", kLabel, 10, 164, 20, 8},
    {DID_NUMFRAMES, PM_SPINBUTTON, "", kSpin, 58, 210, 36, 12},
    {DID_CYCLE, PM_CHECKBOX, "Cycl~e", kCheck, 10, 187, 40, 10},
    {DID_NUMCYCLES, PM_ENTRYFIELD, "", kEntry, 54, 188, 30, 8},
    {DID_SIZEW, PM_ENTRYFIELD, "", kEntry, 34, 164, 30, 8},
    {DID_TIMES_LABEL, PM_LABEL, "times", kLabel, 90, 188, 22, 8},
    {DID_SIZEH, PM_ENTRYFIELD, "", kEntry, 70, 164, 30, 8},
    {DID_NONE, PM_LABEL, "Transparent", kLabel, 126, 188, 48, 8},
    {DID_PALETTENAME, PM_ENTRYFIELD, "", kEntry, 166, 212, 60, 8},
    {DID_REMAP, PM_CHECKBOX, "Attempt re~map", kCheck, 126, 199, 100, 10},
    {DID_TRANSIDX, PM_ENTRYFIELD, "", kEntry, 178, 188, 24, 8},
    {DID_SKIPSIMILARLOCALS, PM_CHECKBOX, "~Skip similar locals", kCheck, 126, 175, 104, 10},
    {DID_DELAY, PM_ENTRYFIELD, "", kEntry, 178, 128, 32, 8},
    {DID_GIFCOMMENT, PM_MLE, "", kMle, 58, 72, 174, 36},
    {DID_CANCEL, PM_PUSHBUTTON, "~Cancel", kButtonNoTab, 62, 5, 52, 14},
    {DID_OK, PM_PUSHBUTTON, "C~reate", kDefaultButton, 6, 5, 52, 14},
    {DID_CELLCOMMENT, PM_MLE, "", kMle, 58, 24, 174, 36},
    {DID_NONE, PM_LABEL, "Max Colors", kLabel, 126, 164, 48, 8},
    {DID_MAXCOLORS, PM_ENTRYFIELD, "", kEntry, 178, 164, 24, 8},
};

// The control count is computed from the array, so a new row needs no change here.
const PmDialogTemplate kDialogs[] = {
    {DLG_AGIF1, "KV+T Animated GIF (1) - Add Still [v1.1]", FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 239, 250,
     kControls, sizeof kControls / sizeof kControls[0]},
};

const PmStringResource kStrings[] = {
    {kLoadFailureString, "KV+T AGIF: not enough memory to start the plug-in."},
};

// These counts are written by hand and must match the lengths of kDialogs and kStrings; a larger
// one would make lookups read past the end.
const PmModuleResources kResources = {kDialogs, 1, kStrings, 1};

}  // namespace

const PmModuleResources* PluginResources() { return &kResources; }
