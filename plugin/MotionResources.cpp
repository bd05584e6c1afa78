// agmotion's resources: dialog 200 and the string table.
//
// Layout: the controls sit on rows 12 dialog units apart (row k centred at
// 151 - 12k); a group box or multi-line field has its edges on the centres of
// its first and last rows. A character-cell display with at most 12 units per
// row then keeps every control on a row of its own.
#include "plugin/DLGAGIF2.h"
#include "plugin/PluginResources.h"

namespace {

constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE | WS_GROUP;
constexpr ULONG kGroupBox = SS_GROUPBOX | WS_VISIBLE | WS_GROUP;
constexpr ULONG kEntry = ES_LEFT | ES_MARGIN | ES_AUTOSCROLL | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kMle = MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kCheck = BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
// The four disposal buttons are one group: only the first starts it.
constexpr ULONG kFirstRadio = BS_AUTORADIOBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kRadio = BS_AUTORADIOBUTTON | WS_VISIBLE;
constexpr ULONG kDefaultButton = BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kButtonNoTab = BS_PUSHBUTTON | WS_VISIBLE | WS_GROUP;

const PmControlTemplate kControls[] = {
    {DID_MOTIONCELL_GROUP, PM_GROUPBOX, "Cell", kGroupBox, 4, 79, 150, 72},
    {DID_POSITION_LABEL, PM_LABEL, "Position", kLabel, 10, 123, 40, 8},
    {DID_NONE, PM_LABEL, "Comment", kLabel, 6, 51, 36, 8},
    {DID_AUTOCROP, PM_CHECKBOX, "Auto-C~rop", kCheck, 10, 134, 60, 10},
    {DID_XPOS, PM_ENTRYFIELD, "", kEntry, 54, 123, 28, 8},
    {DID_YPOS, PM_ENTRYFIELD, "", kEntry, 90, 123, 28, 8},
    {DID_COUNTER, PM_LABEL, "0/0", kLabel, 166, 147, 40, 8},
    {DID_MOTIONDELAY_LABEL, PM_LABEL, "Delay", kLabel, 10, 99, 40, 8},
    {DID_EXPANDANDSTORE, PM_CHECKBOX, "~Expand & Store", kCheck, 10, 110, 80, 10},
    {DID_MOTIONDELAY, PM_ENTRYFIELD, "", kEntry, 54, 99, 32, 8},
    {DID_COMMENT, PM_MLE, "", kMle, 46, 31, 219, 36},
    {DID_DISPOSAL_GROUP, PM_GROUPBOX, "Disposal", kGroupBox, 160, 79, 105, 60},
    {DID_DISPOSEUNSPECIFIED, PM_RADIOBUTTON, "~Unspecified", kFirstRadio, 166, 122, 94, 10},
    {DID_DONTDISPOSE, PM_RADIOBUTTON, "Do~n't dispose", kRadio, 166, 110, 94, 10},
    {DID_RESTOREBACKGROUND, PM_RADIOBUTTON, "Restore ~background", kRadio, 166, 98, 94, 10},
    {DID_RESTOREPREVIOUS, PM_RADIOBUTTON, "Restore ~previous", kRadio, 166, 86, 94, 10},
    {DID_CANCEL, PM_PUSHBUTTON, "~Cancel", kButtonNoTab, 62, 12, 52, 14},
    {DID_OK, PM_PUSHBUTTON, "~Add", kDefaultButton, 6, 12, 52, 14},
    {DID_MOTIONMAXCOLORS_LABEL, PM_LABEL, "Max Colors", kLabel, 10, 87, 42, 8},
    {DID_MOTIONMAXCOLORS, PM_ENTRYFIELD, "", kEntry, 54, 87, 24, 8},
};

const PmDialogTemplate kDialogs[] = {
    {DLG_AGIF2, "KV+T Animated GIF (2) - Add Motion [v1.1]", FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 269, 161,
     kControls, sizeof kControls / sizeof kControls[0]},
};

const PmStringResource kStrings[] = {
    {kLoadFailureString, "KV+T AGIF: not enough memory to start the plug-in."},
};

const PmModuleResources kResources = {kDialogs, 1, kStrings, 1};

}  // namespace

const PmModuleResources* PluginResources() { return &kResources; }
