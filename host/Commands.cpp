// still, motion and build: read the image, load the plug-in, let the scripted
// user fill the dialog and press OK, and tell what came of it.
#include "host/Commands.h"
#include "host/ScratchRegistration.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "anim/StateFile.h"

#include "host/ImagePrefetch.h"
#include "host/Progress.h"
#include "pm/terminal/TerminalFrontEnd.h"

namespace {

void Say(const std::string& text) { std::fprintf(stderr, "agif: %s\n", text.c_str()); }

// -i: the dialogs are drawn on the terminal for a person, with the fields the
// command line gives already typed in. The terminal is given back at the end.
struct UserAtTerminal {
  bool installed = false;
  ~UserAtTerminal() {
    if (installed) PmTerminalUninstall();
  }
};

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
    for (const PmRecordedMessageBox& box : PmScriptedMessageBoxes()) std::fprintf(stderr, "%s\n", box.text.c_str());
    Say(error);
  }
  return plugin;
}

void PrintNote(const std::string& note) {
  if (!note.empty()) Say(note);
}

// Prints what the user would have seen and, with -v, the plug-in's
// diagnostics after it, and gives the exit status: done only when OK closed
// the dialog and no message box was shown.
int Report(const EffectOutcome& outcome, const HostOptions& host, bool printMessages = true) {
  for (const std::string& note : outcome.notes) Say(note);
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

// Add Motion closes its dialog after one message only: the frame is fully cropped.
// Every other Add Motion that OK closes stores its cell or writes the GIF, so
// the state file tells it without reading the message.
bool OnlyFullyCropped(const EffectOutcome& outcome) {
  return outcome.nothingStored;
}

// A build is one host session with its own animation: the state file lives in
// a private folder, so the build neither sees nor ends an animation in
// progress in the user's folder, two builds never meet, and nothing of it is
// left behind. Palette and GIF names still mean the user's folder.
struct PrivateStateFolder {
  std::string path;
  bool Make() {
    const char* tmp = std::getenv("TMPDIR");
    path = std::string(tmp && *tmp ? tmp : "/tmp") + "/agif-build-XXXXXX";
    char full[PATH_MAX];
    if (mkdtemp(&path[0]) == nullptr || realpath(path.c_str(), full) == nullptr) {
      Say("cannot make a private folder for the animation (" + path + ")");
      path.clear();
      return false;
    }
    path = full;
    setenv(kStateFolderSetting, path.c_str(), 1);
    return true;
  }
  ~PrivateStateFolder() {
    if (path.empty()) return;
    unsetenv(kStateFolderSetting);
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
          unlink((path + "/" + entry->d_name).c_str());
      closedir(dir);
    }
    rmdir(path.c_str());
  }
};

}  // namespace

int RunStill(const CommandLine& line) {
  HostPicture picture;
  if (!ReadPicture(line, line.images.at(0), picture)) return kExitUsage;
  const LoadedPlugin* still = Load(kStillPluginFile);
  if (still == nullptr) return kExitRefused;
  UserAtTerminal terminal;
  if (!StartUser(line, terminal)) return kExitUsage;
  PrintNote(ShortDelayNote(line.fields.delay));
  ProgressStartFrame(1, 0);
  return Report(RunEffect(*still, picture, line.host.placement, StillScript(line.fields), 1, UserOf(line)),
                line.host);
}

int RunMotion(const CommandLine& line) {
  HostPicture picture;
  if (!ReadPicture(line, line.images.at(0), picture)) return kExitUsage;
  // Only agmotion is needed here.
  const LoadedPlugin* motion = Load(kMotionPluginFile);
  if (motion == nullptr) return kExitRefused;
  UserAtTerminal terminal;
  if (!StartUser(line, terminal)) return kExitUsage;
  PrintNote(ShortDelayNote(line.fields.delay));
  ProgressStartFrame(1, 0);
  bool autoCrop = line.fields.autoCrop.value_or(true);
  return Report(
      RunEffect(*motion, picture, line.host.placement, MotionScript(line.fields, autoCrop), 1, UserOf(line)),
      line.host);
}

int RunBuild(const CommandLine& line) {
  const int count = int(line.images.size());
  if (count < kMinBuildImages || count > kMaxBuildImages) {
    Say("build takes 2 to 99 images, one for each frame; " + std::to_string(count) + " given");
    return kExitUsage;
  }
  if (!line.fields.file || line.fields.file->empty()) {
    Say("build needs the GIF file to write: -o OUT.gif");
    return kExitUsage;
  }
  // Every image is checked before the animation starts, so that a bad file
  // late in the list does not leave a half-built animation behind.
  for (const std::string& path : line.images) {
    HostPicture header;
    std::string error;
    if (!ReadImageFile(path, ReadOptionsOf(line, true), header, error)) {
      Say(error);
      return kExitUsage;
    }
  }
  PrivateStateFolder stateFolder;
  if (!stateFolder.Make()) return kExitRefused;
  // One host session with both plug-ins, so remembered entries carry from frame to frame.
  const LoadedPlugin* still = Load(kStillPluginFile);
  if (still == nullptr) return kExitRefused;
  const LoadedPlugin* motion = Load(kMotionPluginFile);
  if (motion == nullptr) return kExitRefused;
  UserAtTerminal terminal;
  if (!StartUser(line, terminal)) return kExitUsage;
  const EffectUser user = UserOf(line);
  PrintNote(ShortDelayNote(line.fields.delay));

  FieldOptions stillFields = line.fields;
  stillFields.frames = std::to_string(count);
  HostPicture picture;
  if (!ReadPicture(line, line.images[0], picture)) return kExitUsage;
  ImagePrefetch next;
  StartImageRead(next, line.images[1], ReadOptionsOf(line, false));
  ProgressStartFrame(1, count);
  int status = Report(RunEffect(*still, picture, line.host.placement, StillScript(stillFields), 1, user), line.host);
  if (status != kExitDone) return status;

  const bool autoCrop = line.fields.autoCrop.value_or(true);
  for (int k = 2; k <= count; ++k) {
    const std::string& path = line.images[size_t(k - 1)];
    picture = HostPicture{};  // at most two pictures at a time: this one and the next
    ImageRead read = FinishImageRead(next);
    if (!read.ok) {
      Say(read.error);
      return kExitUsage;
    }
    picture = std::move(read.picture);
    if (k < count) StartImageRead(next, line.images[size_t(k)], ReadOptionsOf(line, false));
    ProgressStartFrame(k, count);
    EffectOutcome outcome =
        RunEffect(*motion, picture, line.host.placement, MotionScript(line.fields, autoCrop), uint32_t(k), user);
    if (autoCrop && OnlyFullyCropped(outcome)) {
      // Nothing differs from frame 1, but the frame keeps its place and timing.
      Report(outcome, line.host, false);
      Say("note: frame " + std::to_string(k) + " (" + path +
          ") shows nothing new against frame 1; added again with Auto-Crop off");
      ProgressStartFrame(k, count);
      outcome = RunEffect(*motion, picture, line.host.placement, MotionScript(line.fields, false), uint32_t(k), user);
    }
    status = Report(outcome, line.host);
    if (status != kExitDone) return status;
  }
  struct stat info {};
  if (stat(line.fields.file->c_str(), &info) != 0) {
    Say(*line.fields.file + ": the animation was completed but the GIF file is not there");
    return kExitRefused;
  }
  return kExitDone;
}
