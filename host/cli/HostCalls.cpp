/*
 * Carries out the steps that the commands share around a plug-in call: preparing the user, reading
 * the picture, loading the plug-in, and turning the outcome into messages and an exit status. A
 * command starts the user before running the effect, then passes the outcome to Told, which prints
 * through Report and adds the hints from MessageHints. Messages go to standard error, which leaves
 * standard output free for a GIF. Notes respect the quiet option, while errors and hints are said
 * regardless.
 */
#include "host/cli/HostCalls.h"

#include <sys/stat.h>

#include <cstdio>

#include "host/call/ScratchRegistration.h"
#include "host/cli/HostNotes.h"
#include "pm/terminal/TerminalFrontEnd.h"

void Say(const std::string& text) { std::fprintf(stderr, "agif: %s\n", text.c_str()); }

void Note(const HostOptions& host, const std::string& note) {
  if (!note.empty() && !host.quiet) Say(note);
}

// Uninstalls only what StartUser managed to install, so a scripted run or a failed start leaves
// the terminal alone.
UserAtTerminal::~UserAtTerminal() {
  if (installed) PmTerminalUninstall();
}

// Without -i there is nothing to install and the call succeeds. False therefore means only that a
// dialog was asked for and no terminal could show it.
bool StartUser(const CommandLine& line, UserAtTerminal& terminal) {
  if (!line.host.interactive) return true;
  terminal.installed = PmTerminalInstall();
  if (!terminal.installed) Say("-i: there is no terminal to show the dialog on; give the fields as options instead");
  return terminal.installed;
}

EffectUser UserOf(const CommandLine& line) { return line.host.interactive ? USER_TERMINAL : USER_SCRIPT; }

ImageReadOptions ReadOptionsOf(const CommandLine& line, bool headerOnly) {
  ImageReadOptions options;
  for (int i = 0; i < 3; ++i) options.transparentColor[i] = line.host.placement.transparentColor[i];
  options.maxPixels = MaxPixelsSetting();
  options.headerOnly = headerOnly;
  // Only pixels with alpha below 128 are holes unless the user names the colour.
  options.onlyAlphaIsTransparent = !line.host.transparentColorNamed;
  return options;
}

bool ReadPicture(const CommandLine& line, const std::string& path, HostPicture& picture) {
  std::string error;
  if (ReadImageFile(path, ReadOptionsOf(line, false), picture, error)) return true;
  Say(error);
  return false;
}

const LoadedPlugin* Load(const char* fileName) {
  PmScriptedInstall({});  // a plug-in that cannot start says why in a message box
  std::string error;
  const LoadedPlugin* plugin = LoadPluginInScratch(PluginDirectory(), fileName, error);
  if (plugin == nullptr) {
    // The boxes come first because they hold the plug-in's own reason; the loader's error then
    // sums up the failure.
    for (const PmRecordedMessageBox& box : PmScriptedMessageBoxes()) std::fprintf(stderr, "%s\n", box.text.c_str());
    Say(error);
  }
  return plugin;
}

// The order of the tests decides which reason is told. Any message box makes the call a refusal,
// even if OK closed the dialog later, and no further line is said since the box text has explained
// it. Only a call that passes all four tests is done.
int Report(const EffectOutcome& outcome, const HostOptions& host, bool printMessages) {
  for (const std::string& note : outcome.notes) Note(host, note);
  if (printMessages)
    for (const std::string& text : outcome.messages) std::fprintf(stderr, "%s\n", text.c_str());
  if (host.verbose) std::fputs(outcome.diagnostics.c_str(), stderr);
  if (!outcome.messages.empty()) return kExitRefused;
  if (outcome.result != 0) {
    Say("the plug-in did not open its dialog");  // a person at the terminal has seen why
    return kExitRefused;
  }
  if (outcome.nothingStored) {
    Say("the frame was not added (the message said why)");
    return kExitRefused;
  }
  if (!outcome.closedByOk) {
    Say(outcome.okRefused ? "the dialog was closed after its action was refused; nothing was done"
                          : "the dialog was cancelled; nothing was done");
    return kExitRefused;
  }
  return kExitDone;
}

// The hints follow Report so that each explanation comes after the message it explains. `fields`
// is separate from `line` because motion adds the GIF's name to it.
int Told(const EffectOutcome& outcome, const CommandLine& line, const FieldOptions& fields) {
  const int status = Report(outcome, line.host);
  // What a refusal means here is said even with -q.
  for (const std::string& hint : MessageHints(outcome.actions, line.command, fields)) Say(hint);
  return status;
}

// The picture's colour replaces the one from the command line, which ReadOptionsOf has already
// passed to the image reader. The rest of the placement stays as given.
HostPlacement PlacementOf(const CommandLine& line, const HostPicture& picture) {
  HostPlacement placement = line.host.placement;
  for (int i = 0; i < 3; ++i) placement.transparentColor[i] = picture.transparentColor[i];
  return placement;
}

std::string InputNamedBy(const std::string& out, const std::vector<std::string>& images) {
  struct stat target {};
  // Only an existing regular file can be an input that would be overwritten; a device, a pipe or a
  // new name returns "".
  if (stat(out.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return "";
  for (const std::string& image : images) {
    struct stat info {};
    // Device and inode together identify a file, so "a.png", "./a.png" and a hard or symbolic link
    // to it all match. An input that cannot be examined is skipped.
    if (stat(image.c_str(), &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino) return image;
  }
  return "";
}

std::optional<AnimationState> Stored(const EffectOutcome& outcome) {
  // back() on an empty vector is undefined, so a call without actions returns nullopt, for which
  // StoredNote gives an empty note.
  if (outcome.actions.empty()) return std::nullopt;
  return outcome.actions.back().animation;
}
