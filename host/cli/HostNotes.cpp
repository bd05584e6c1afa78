/*
 * Turns the plug-ins' reported messages into advice about the command line that caused them, and
 * words the notes on stored and replaced animations. MessageHints picks a helper by message; the
 * helpers examine the file system after the failure and return the first cause that fits, or an
 * empty string where they have none. They describe the state at that moment, so they run after the
 * call and change nothing. Printing is left to the caller.
 */
#include "host/cli/HostNotes.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/HandedDescriptors.h"
#include "anim/StateFile.h"

namespace {


// A name for a descriptor of this process that the call was not handed, or
// not for writing; "" for any other name.
std::string DescriptorHint(const std::string& name) {
  const std::optional<NamedDescriptor> named = DescriptorNamedBy(name);
  if (!named || !named->own) return "";
  const std::string n = std::to_string(named->fd);
  // Being handed the descriptor is tested before being able to write to it, as the remedies
  // differ. For descriptor 3 both texts suggest "3>FILE".
  if (!IsHandedDescriptor(named->fd))
    return "note: -o " + name + " means descriptor " + n + " of the call that writes the GIF, and this call was " +
           "given none; repeat it with the descriptor open (" + n + ">FILE)";
  if (!IsWritableDescriptor(named->fd))
    return "note: -o " + name + ": descriptor " + n + " was given, but not for writing (" + n + ">FILE)";
  return "";
}

// Why the plug-in took the GIF name for invalid, when the name itself shows it.
std::string FileNameHint(const std::string& name) {
  // Comes first because a descriptor's name looks like a path, and the folder tests below would
  // blame the wrong thing.
  const std::string descriptor = DescriptorHint(name);
  if (!descriptor.empty()) return descriptor;
  struct stat info {};
  char link[PATH_MAX];
  const ssize_t linked = readlink(name.c_str(), link, sizeof link - 1);
  // readlink succeeds only on a symbolic link, while stat follows it; success of the first with
  // failure of the second means the target is missing.
  if (linked > 0 && stat(name.c_str(), &info) != 0) {
    link[linked] = '\0';
    return "note: -o " + name + " is a symbolic link to " + link + ", which leads nowhere; name the file itself";
  }
  if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return "note: -o " + name + " is a folder; name a file in it";
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return "";
  // "out/a.gif" gives "out", and "/a.gif" gives "/" instead of an empty name. A bare name has
  // returned already, having no folder part to examine.
  const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
  if (stat(folder.c_str(), &info) != 0) return "note: -o " + name + ": the folder " + folder + " does not exist";
  if (!S_ISDIR(info.st_mode)) return "note: -o " + name + ": " + folder + " is not a folder";
  // The reason in brackets is the errno that access leaves, so this test comes after the ones for
  // a missing folder and for a non-folder.
  if (access(folder.c_str(), W_OK) != 0)
    return "note: -o " + name + ": no file can be made in " + folder + " (" + std::strerror(errno) + ")";
  return "note: -o " + name + ": the file cannot be made there";
}

// Why the GIF could not be opened for writing at the last frame.
std::string FolderHint(const std::string& name) {
  const std::string descriptor = DescriptorHint(name);
  if (!descriptor.empty()) return descriptor;
  // A FIFO nobody reads.
  struct stat target {};
  if (stat(name.c_str(), &target) == 0 && S_ISFIFO(target.st_mode))
    return "note: -o " + name + " is a FIFO that no program reads yet; start the reader, then repeat the call";
  const size_t slash = name.rfind('/');
  // "a.gif" gives ".", which the text below calls "this folder"; "/a.gif" gives "/"; "out/a.gif"
  // gives "out".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return "note: -o " + name + ": the folder " + folder + " does not exist";
  if (access(folder.c_str(), W_OK) != 0)
    return "note: -o " + name + ": no file can be made in " + (folder == "." ? "this folder" : folder) + " (" +
           std::strerror(errno) + ")";
  // Reached only when the folder allows writing, which still does not make an existing read-only
  // file writable.
  if (stat(name.c_str(), &info) == 0 && access(name.c_str(), W_OK) != 0)
    return "note: -o " + name + ": the file is there and cannot be written (" + std::strerror(errno) + ")";
  return "";
}

// Shows the full path, since the palette is sought relative to the current folder: name X in /work
// gives /work/PALETTE/X.PAL. If getcwd fails, the relative path is shown.
std::string PaletteHint(const std::string& name) {
  const std::string path = "PALETTE/" + name + ".PAL";
  char cwd[PATH_MAX];
  const std::string where = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
  return "note: --palette " + name + ": looked for " + where +
         " (800 bytes: 200 entries of blue, green, red, unused; see README)";
}

}  // namespace

// Goes through the actions in order and adds at most one hint for each, so the same refusal twice
// gives the same hint twice. Hints on a file or palette need that field to be set, as they quote
// its name.
std::vector<std::string> MessageHints(const std::vector<ReportedAction>& actions, const std::string& command,
                                      const FieldOptions& fields) {
  std::vector<std::string> hints;
  for (const ReportedAction& action : actions) {
    std::string hint;
    switch (action.message) {
      case ActionMessage::kGifFileNameInvalid:
        if (fields.file) hint = FileNameHint(*fields.file);
        break;
      case ActionMessage::kGifNotOpen:
        if (fields.file) hint = FolderHint(*fields.file);
        break;
      case ActionMessage::kGifIo:
        if (fields.file)
          hint = "note: the GIF could not be written to " + *fields.file +
                 " (is the disk full, or did the program reading the pipe stop?)";
        break;
      case ActionMessage::kPaletteNotFound:
        if (fields.palette) hint = PaletteHint(*fields.palette);
        break;
      case ActionMessage::kFullyCropped:
        if (command == "motion")
          hint = "note: nothing of the frame is left after Auto-Crop: it equals frame 1, or it lies off the screen";
        // Only Auto-Crop can be told to store it anyway.
        if (command == "motion" && fields.autoCrop.value_or(true)) hint += "; --no-auto-crop stores it anyway";
        break;
      case ActionMessage::kNoAnimation:
        if (command == "motion")
          hint = "note: there is no animation in progress here (no KVTAGIF1.DAT); start one with "
                 "`agif still -o OUT.gif -n FRAMES IMAGE` first";
        break;
      default:
        break;
    }
    // Messages without advice leave the hint empty, such as a fully cropped frame outside motion;
    // those add no line.
    if (!hint.empty()) hints.push_back(hint);
  }
  return hints;
}

std::string StoredNote(const std::optional<AnimationState>& stored) {
  if (!stored) return "";
  // With 3 of 10 stored this gives "frame 3 of 10 stored". At 10 of 10 the animation is complete,
  // and the text below also names the GIF.
  if (stored->framesStored < stored->numFrames)
    return "frame " + std::to_string(stored->framesStored) + " of " + std::to_string(stored->numFrames) + " stored";
  return "frame " + std::to_string(stored->numFrames) + " of " + std::to_string(stored->numFrames) +
         " stored; the GIF " + stored->gifFileName + " was written";
}

// Expects the state read before the call, as RunStill does; the state afterwards would name the
// new animation as the one replaced.
std::string ReplacedNote(const AnimationState& replaced) {
  return "note: the animation in progress (" + replaced.gifFileName + ", " + std::to_string(replaced.framesStored) +
         " of " + std::to_string(replaced.numFrames) + " frames stored) was replaced by this one";
}
