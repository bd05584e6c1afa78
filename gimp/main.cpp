// agif-gimp: the GIMP 2.10 plug-in that hosts agstill.so and agmotion.so.
// GIMP starts it once to ask what it offers (query) and once for every call
// (run); each run loads the one plug-in its procedure stands for, from beside
// this program, and hands it the active drawable.
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "anim/HandedDescriptors.h"
#include "gimp/CallReport.h"
#include "gimp/Display.h"
#include "gimp/GifName.h"
#include "gimp/LayerProcedures.h"
#include "gimp/Procedures.h"
#include "gimp/RememberedEntries.h"
#include "gimp/ShownPixels.h"
#include "gimp/StateFolder.h"
#include "gimp/Tooltips.h"
#include "host/call/DialogControls.h"
#include "host/call/Effect.h"
#include "host/call/ScratchRegistration.h"
#include "pm/gtk/GtkFrontEnd.h"

namespace {

constexpr const char* kMenuPath = "<Image>/Filters/Animation";

GimpParam gReturn[2];
std::string gErrorText;  // lives until GIMP has read the return values

void Fail(GimpPDBStatusType status, const std::string& text, gint* nreturn) {
  gReturn[0].data.d_status = status;
  if (text.empty()) return;
  gErrorText = text;
  gReturn[1].type = GIMP_PDB_STRING;
  gReturn[1].data.d_string = const_cast<gchar*>(gErrorText.c_str());
  *nreturn = 2;
}

// Loads the plug-in of `procedure`; registration happens in a scratch folder,
// so registering agstill never deletes the animation in progress.
const LoadedPlugin* LoadFor(const BridgeProcedure& procedure, std::string& error) {
  PmScriptedInstall({});  // a plug-in that cannot start says why in a message box
  const LoadedPlugin* plugin = LoadPluginInScratch(ProgramDirectory(), procedure.pluginFile, error);
  if (plugin == nullptr)
    for (const PmRecordedMessageBox& box : PmScriptedMessageBoxes()) error = box.text + "\n" + error;
  return plugin;
}

void Query() {
  for (const BridgeProcedure* procedure : {&kStillProcedure, &kMotionProcedure}) {
    std::string error;
    const LoadedPlugin* plugin = LoadFor(*procedure, error);
    if (plugin == nullptr) {
      std::fprintf(stderr, "agif-gimp: %s\n", error.c_str());
      continue;
    }
    std::vector<GimpParamDef> params = {
        {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"), const_cast<gchar*>("The run mode")},
        {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
        {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("The layer to add")},
    };
    for (const GimpParamDef& def : FieldParams(*procedure)) params.push_back(def);
    const char* blurb = procedure->still ? "Start an animated GIF with the layer as its first frame"
                                         : "Add the layer as the next frame of the animated GIF";
    gimp_install_procedure(procedure->name, blurb,
                           "The parameters are the dialog's fields, typed in as given; an empty text or a "
                           "number below 0 leaves a field as the dialog shows it (Auto-Crop is then on).",
                           "agif", "GPL-3.0-or-later", "2026", plugin->info.menuText, "RGB*, GRAY*, INDEXED*",
                           GIMP_PLUGIN, gint(params.size()), 0, params.data(), nullptr);
    gimp_plugin_menu_register(procedure->name, kMenuPath);
  }
  QueryLayerProcedures();
}

int32_t ProgressToGimp(int32_t percent, uint32_t) {
  gimp_progress_update(percent < 0 ? 1.0 : percent / 100.0);
  return 0;
}

void TransientForGimp(GtkWindow* window) {
  AddTooltips(window);
  gimp_window_set_transient(window);
}

// The plug-ins' own trace (the GIF writer's line) is shown only when asked
// for, as agif shows it with -v.
constexpr const char* kVerboseSetting = "AGIF_VERBOSE";

void ShowDiagnostics(const EffectOutcome& outcome) {
  const char* verbose = std::getenv(kVerboseSetting);
  if (verbose != nullptr && *verbose != '\0' && std::strcmp(verbose, "0") != 0)
    std::fputs(outcome.diagnostics.c_str(), stderr);
}

// Where the call left the animation, in GIMP's status bar (a short message
// goes there when the call came from an image window).
void TellOutcome(const EffectOutcome& outcome) {
  if (std::optional<std::string> text = OutcomeText(outcome)) gimp_message(text->c_str());
}

// Asks before Add Still replaces the animation in progress; true to go on.
bool StartNewAnimation(const AnimationState& animation, const char* title) {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s",
                                          ReplaceQuestion(animation).c_str());
  gtk_window_set_title(GTK_WINDOW(box), title);
  gimp_window_set_transient(GTK_WINDOW(box));
  const gint answer = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return answer == GTK_RESPONSE_YES;
}

// The layer's true place, typed into Position as agif types --x and --y: the
// dialog itself starts from the host's offsets, 0 where they are negative.
void TypeLayerPlace(gint32 drawable, std::vector<PmScriptAction>& script) {
  gint x = 0, y = 0;
  gimp_drawable_offsets(drawable, &x, &y);
  script.push_back(PmScriptAction{PM_TYPE, kMotionX, std::to_string(x), 0});
  script.push_back(PmScriptAction{PM_TYPE, kMotionY, std::to_string(y), 0});
}

// When the plug-in found no pixel of the frame on the screen, where the
// frame lay, in GIMP's words: the layer, its place as Position held it at OK.
std::optional<std::string> OutsideText(const EffectOutcome& outcome, gint32 drawable, const PmDialogView& atOk) {
  if (outcome.actions.empty() || outcome.actions.back().message != ActionMessage::kFullyCropped) return std::nullopt;
  const std::optional<Screen> screen = AnimationScreen();
  if (!screen) return std::nullopt;
  FramePlace frame{LayerName(drawable), 0, 0, gimp_drawable_width(drawable), gimp_drawable_height(drawable)};
  gint x = 0, y = 0;
  gimp_drawable_offsets(drawable, &x, &y);
  frame.x = x;
  frame.y = y;
  for (const PmControlView& c : atOk.controls) {
    if (c.id == kMotionX) LeadingNumber(c.text, frame.x);
    if (c.id == kMotionY) LeadingNumber(c.text, frame.y);
  }
  return OutsideNote(frame, *screen);
}

void AppendOk(std::vector<PmScriptAction>& script) { script.push_back(PmScriptAction{PM_CLICK, kButtonOk, "", 0}); }

// What the next dialog will open with: the plug-in's own record, as a dialog
// opened and closed at once shows it (closing stores nothing). A dialog that
// cannot open again (the animation is complete) keeps the fields as OK saw them.
void RememberEntries(const BridgeProcedure& procedure, const LoadedPlugin& plugin, const HostPicture& picture,
                     const HostPlacement& placement, const PmDialogView& atOk) {
  EffectCallbacks quiet;
  quiet.reportProgress = [](int32_t, uint32_t) -> int32_t { return 0; };
  EffectOutcome probe = RunEffect(plugin, picture, placement, {}, 1, USER_SCRIPT, quiet);
  const std::vector<PmRecordedDialog>& dialogs = PmScriptedDialogs();
  StoreEntries(procedure.name, EntriesOfView(probe.dialogs > 0 ? dialogs.back().finalView : atOk));
}

std::string JoinMessages(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& m : messages) text += (text.empty() ? "" : "\n") + m;
  return text;
}

void RunProcedure(const BridgeProcedure& procedure, gint nparams, const GimpParam* param, gint* nreturn) {
  if (nparams < kFirstFieldParam) return Fail(GIMP_PDB_CALLING_ERROR, "run mode, image and drawable are needed", nreturn);
  const GimpRunMode mode = GimpRunMode(param[0].data.d_int32);
  const gint32 image = param[1].data.d_image;
  const gint32 drawable = param[2].data.d_drawable;

  FieldOptions fields;
  std::string error;
  if (mode == GIMP_RUN_NONINTERACTIVE && !FieldsFromParams(procedure, nparams, param, fields, error))
    return Fail(GIMP_PDB_CALLING_ERROR, error, nreturn);
  // Without a display gimp_ui_init would end the process; say why instead.
  // Filters > Repeat asks as the dialog would, when there is a display.
  bool canAsk = false;
  if (mode == GIMP_RUN_INTERACTIVE || mode == GIMP_RUN_WITH_LAST_VALS) {
    canAsk = HaveDisplay();
    if (!canAsk && mode == GIMP_RUN_INTERACTIVE)
      return Fail(GIMP_PDB_EXECUTION_ERROR,
                  "agif-gimp: there is no display to show the dialog on; run the procedure non-interactively",
                  nreturn);
    if (canAsk) gimp_ui_init("agif-gimp", FALSE);
  }
  if (!UseStateFolder(error)) return Fail(GIMP_PDB_EXECUTION_ERROR, error, nreturn);

  HostPicture picture;
  HostPlacement placement;
  const bool read = procedure.still ? ReadCanvas(image, picture, placement, error)
                                    : ReadShownLayer(image, drawable, picture, placement, error);
  if (!read) return Fail(GIMP_PDB_EXECUTION_ERROR, error, nreturn);
  const LoadedPlugin* plugin = LoadFor(procedure, error);
  if (plugin == nullptr) return Fail(GIMP_PDB_EXECUTION_ERROR, error, nreturn);

  // The dialog opens with what the last call left, as in a host that keeps
  // the plug-in loaded.
  std::vector<PmScriptAction> script = LoadEntries(procedure.name);
  if (!procedure.still && OnlyFirstFrameStored()) DropMotionColorLimit(script);
  if (!procedure.still) TypeLayerPlace(drawable, script);  // a script's own x and y follow, and win
  if (mode == GIMP_RUN_NONINTERACTIVE) {
    std::vector<PmScriptAction> given =
        procedure.still ? StillScript(fields) : MotionScript(fields, fields.autoCrop.value_or(true));
    script.insert(script.end(), given.begin(), given.end());
  } else {
    AppendOk(script);
  }
  if (procedure.still) PlaceGifNames(script, ImageFolder(image));

  // Add Still starts afresh: the animation in progress goes, so the person
  // says so first, and a script is told what went.
  const std::optional<AnimationState> replaced = procedure.still ? AnimationInProgress() : std::nullopt;
  if (replaced && canAsk && !StartNewAnimation(*replaced, plugin->info.menuText)) {
    gReturn[0].data.d_status = GIMP_PDB_CANCEL;
    return;
  }

  EffectCallbacks callbacks;
  callbacks.reportProgress = ProgressToGimp;
  gimp_progress_init(plugin->info.menuText);

  if (mode == GIMP_RUN_INTERACTIVE) {
    if (!PmGtkInstall()) return Fail(GIMP_PDB_EXECUTION_ERROR, "agif-gimp: the dialogs cannot be shown", nreturn);
    PmGtkSetWindowHook(TransientForGimp);
    callbacks.prefill = PmGtkPrefill;
    EffectOutcome outcome = RunEffect(*plugin, picture, placement, script, 1, USER_TERMINAL, callbacks);
    ShowDiagnostics(outcome);
    PmDialogView pressed;
    const bool okPressed = PmGtkLastOkView(pressed);
    PmGtkUninstall();
    if (okPressed) RememberEntries(procedure, *plugin, picture, placement, pressed);
    if (!procedure.still && okPressed)
      if (std::optional<std::string> outside = OutsideText(outcome, drawable, pressed)) gimp_message(outside->c_str());
    // The person has seen every message in its box; nothing more to say.
    if (!outcome.closedByOk || outcome.nothingStored) {
      gReturn[0].data.d_status = GIMP_PDB_CANCEL;
      return;
    }
    TellOutcome(outcome);
    return;
  }

  EffectOutcome outcome = RunEffect(*plugin, picture, placement, script, 1, USER_SCRIPT, callbacks);
  ShowDiagnostics(outcome);
  for (const std::string& note : outcome.notes) std::fprintf(stderr, "agif-gimp: %s\n", note.c_str());
  std::vector<std::string> messages = outcome.messages;
  if (outcome.dialogs > 0 && (outcome.closedByOk || outcome.okRefused)) {
    const PmDialogView atOk = PmScriptedDialogs().back().finalView;
    if (!procedure.still)
      if (std::optional<std::string> outside = OutsideText(outcome, drawable, atOk)) messages.push_back(*outside);
    RememberEntries(procedure, *plugin, picture, placement, atOk);
  }
  if (!messages.empty()) return Fail(GIMP_PDB_EXECUTION_ERROR, JoinMessages(messages), nreturn);
  if (!outcome.closedByOk) return Fail(GIMP_PDB_EXECUTION_ERROR, "agif-gimp: the dialog did not take the call", nreturn);
  if (replaced && !outcome.nothingStored) gimp_message(ReplacedMessage(*replaced).c_str());
  TellOutcome(outcome);
}

void Run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturn, GimpParam** returnValues) {
  // GIMP hands a plug-in only its own pipes: no GIF name means one of them.
  unsetenv(kHandedDescriptorsSetting);
  *nreturn = 1;
  *returnValues = gReturn;
  gReturn[0].type = GIMP_PDB_STATUS;
  gReturn[0].data.d_status = GIMP_PDB_SUCCESS;
  if (IsLayerProcedure(name)) {
    try {
      const LayerCallEnd end = RunLayerProcedure(name, nparams, param);
      if (end.status != GIMP_PDB_SUCCESS) Fail(end.status, end.error, nreturn);
    } catch (const std::exception& e) {
      Fail(GIMP_PDB_EXECUTION_ERROR, std::string("agif-gimp: ") + e.what(), nreturn);
    }
    return;
  }
  const BridgeProcedure* procedure = FindProcedure(name);
  if (procedure == nullptr) return Fail(GIMP_PDB_CALLING_ERROR, std::string("no procedure ") + name, nreturn);
  try {
    RunProcedure(*procedure, nparams, param, nreturn);
  } catch (const std::exception& e) {
    Fail(GIMP_PDB_EXECUTION_ERROR, std::string("agif-gimp: ") + e.what(), nreturn);
  }
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, Query, Run};

MAIN()
