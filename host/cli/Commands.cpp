// still and motion: read the image, load the plug-in, let the scripted user
// fill the dialog and press OK, and tell what came of it.
#include "host/cli/Commands.h"

#include "host/call/Progress.h"
#include "host/cli/HostCalls.h"
#include "host/cli/HostNotes.h"

int RunStill(const CommandLine& line) {
  HostPicture picture;
  if (!ReadPicture(line, line.images.at(0), picture)) return kExitUsage;
  if (!line.fields.file && !line.host.interactive) {
    Say("still needs the GIF file to write: -o OUT.gif (the File Name field)");
    return kExitUsage;
  }
  // Checked before the plug-in is loaded, so a clash ends with the usage status and leaves the
  // image untouched. InputNamedBy compares files rather than spellings, so a link to the input is
  // caught too. An output that does not exist yet passes.
  if (line.fields.file && !InputNamedBy(*line.fields.file, line.images).empty()) {
    Say("-o " + *line.fields.file + " is the input image " + line.images.at(0) +
        "; writing the GIF there at the last frame would destroy it; name another file");
    return kExitUsage;
  }
  const LoadedPlugin* still = Load(kStillPluginFile);
  if (still == nullptr) return kExitRefused;
  // Must outlive RunEffect: its destructor gives the terminal back on every return path below,
  // including a refused dialog.
  UserAtTerminal terminal;
  if (!StartUser(line, terminal)) return kExitUsage;
  Note(line.host, DelayNote(line.fields.delay));
  Note(line.host, CycleNote(line.fields));
  ProgressStartFrame(1, 0);
  // Has to be read before RunEffect, because afterwards the state describes the new animation. It
  // is reported only once the call has succeeded.
  const std::optional<AnimationState> before = AnimationInProgress();  // Add Still replaces it
  const EffectOutcome outcome =
      RunEffect(*still, picture, PlacementOf(line, picture), StillScript(line.fields), 1, UserOf(line));
  int status = Told(outcome, line, line.fields);
  if (status != kExitDone) {
    Note(line.host, LoopsNote(line.fields.loops));
    return status;
  }
  if (before) Say(ReplacedNote(*before));
  Note(line.host, StoredNote(Stored(outcome)));
  return status;
}

int RunMotion(const CommandLine& line) {
  HostPicture picture;
  if (!ReadPicture(line, line.images.at(0), picture)) return kExitUsage;
  // Only agmotion is needed here.
  const LoadedPlugin* motion = Load(kMotionPluginFile);
  if (motion == nullptr) return kExitRefused;
  UserAtTerminal terminal;
  if (!StartUser(line, terminal)) return kExitUsage;
  Note(line.host, DelayNote(line.fields.delay));
  ProgressStartFrame(1, 0);
  // Auto-Crop is on unless the command line says otherwise. MessageHints assumes the same default
  // when it offers --no-auto-crop, so the two must change together.
  bool autoCrop = line.fields.autoCrop.value_or(true);
  const std::optional<AnimationState> before = AnimationInProgress();
  // For motion, the GIF's name comes from the animation in progress, not from this command line,
  // so that is the name to compare with the input. With no animation in progress there is no name
  // to check.
  if (before && !InputNamedBy(before->gifFileName, line.images).empty()) {
    Say("the animation in progress writes its GIF to " + before->gifFileName + ", which is the input image " +
        line.images.at(0) + "; writing the GIF there would destroy it; give a copy of the image under another name");
    return kExitUsage;
  }
  // The GIF's name, for the notes on why it could not be written.
  FieldOptions told = line.fields;
  // MessageHints explains a file error only when a file name is set. The name goes into a copy, so
  // the script given to the plug-in is still built from the fields the user gave.
  if (before && !told.file) told.file = before->gifFileName;
  const EffectOutcome outcome =
      RunEffect(*motion, picture, PlacementOf(line, picture), MotionScript(line.fields, autoCrop), 1, UserOf(line));
  const int status = Told(outcome, line, told);
  if (status == kExitDone) Note(line.host, StoredNote(Stored(outcome)));
  return status;
}
