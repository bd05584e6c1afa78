/*
 * Turns what the plug-in reports, and the state file it leaves between commands, into one-line
 * notes for the user. MessageHints matches the start of each message and, for file troubles, asks
 * the file system again to find a cause the message does not name. The progress notes rest on
 * AnimationInProgress, which reads the state file afresh at each call. StoredNote therefore
 * compares a state its caller read earlier with the one on disk now. Apart from reading that file,
 * the code only queries paths and builds strings.
 */
#include "host/HostNotes.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/StateFile.h"

namespace {

// With a start position of 0, rfind can match only at the beginning, so the rest of the text is
// not searched.
bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// Why the plug-in took the GIF name for invalid, when the name itself shows it.
std::string FileNameHint(const std::string& name) {
  struct stat info {};
  if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return "note: -o " + name + " is a folder; name a file in it";
  const size_t slash = name.rfind('/');
  // A bare name such as out.gif has no folder part to examine, so there is no hint.
  if (slash == std::string::npos) return "";
  // For /out.gif the part before the slash is empty, so the root has to be named explicitly.
  const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
  if (stat(folder.c_str(), &info) != 0) return "note: -o " + name + ": the folder " + folder + " does not exist";
  if (!S_ISDIR(info.st_mode)) return "note: -o " + name + ": " + folder + " is not a folder";
  if (access(folder.c_str(), W_OK) != 0)
    return "note: -o " + name + ": no file can be made in " + folder + " (" + std::strerror(errno) + ")";
  return "note: -o " + name + ": the file cannot be made there";
}

// Why the GIF could not be opened for writing at the last frame.
std::string FolderHint(const std::string& name) {
  const size_t slash = name.rfind('/');
  // Unlike FileNameHint, a bare name is checked too, against the current folder: out.gif gives
  // ".", /out.gif gives "/", a/b.gif gives "a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return "note: -o " + name + ": the folder " + folder + " does not exist";
  if (access(folder.c_str(), W_OK) != 0)
    return "note: -o " + name + ": no file can be made in " + (folder == "." ? "this folder" : folder) + " (" +
           std::strerror(errno) + ")";
  // A file that does not exist yet fails stat and gets no hint, since the folder was already found
  // writable.
  if (stat(name.c_str(), &info) == 0 && access(name.c_str(), W_OK) != 0)
    return "note: -o " + name + ": the file is there and cannot be written (" + std::strerror(errno) + ")";
  return "";
}

std::string PaletteHint(const std::string& name) {
  const std::string path = "PALETTE/" + name + ".PAL";
  char cwd[PATH_MAX];
  // getcwd returns null when the path does not fit or cannot be found; the relative path is shown
  // then.
  const std::string where = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
  return "note: --palette " + name + ": looked for " + where +
         " (800 bytes: 200 entries of blue, green, red, unused; see README)";
}

}  // namespace

// The host does not link the plug-ins' code: it reads the three header
// fields it tells the user about from their places in the file.
std::optional<AnimationState> AnimationInProgress() {
  // The name fills bytes 12 to 523 and the two counts start at 528 and 532, so the header read
  // below is 536 bytes. These offsets must change together with the layout of the state file.
  constexpr size_t kNameAt = 12, kNameField = 512, kNumFramesAt = 528, kFramesStoredAt = 532;
  const char* folder = std::getenv(kStateFolderSetting);
  // Only an absolute folder setting is used; an unset, empty or relative one means the current
  // folder.
  const std::string path = std::string(folder && *folder == '/' ? folder : ".") + "/" + kStateFileName;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  unsigned char header[kFramesStoredAt + 4];
  const bool whole = std::fread(header, 1, sizeof header, file) == sizeof header;
  std::fclose(file);
  // A file shorter than the header counts as no animation, so no field is taken from bytes that
  // were not read.
  if (!whole) return std::nullopt;
  auto number = [&](size_t at) {
    int32_t value = 0;
    std::memcpy(&value, header + at, sizeof value);  // little-endian, as this machine
    return int(value);
  };
  const char* name = reinterpret_cast<const char*>(header + kNameAt);
  // strnlen stops at the field's end, so a name filling all 512 bytes without a closing zero is
  // still read within bounds.
  return AnimationState{std::string(name, strnlen(name, kNameField)), number(kFramesStoredAt), number(kNumFramesAt)};
}

// Each message gets at most one hint, from the first branch that matches. Messages without one add
// nothing, so the result can be shorter than `messages` and does not line up with it by index.
std::vector<std::string> MessageHints(const std::vector<std::string>& messages, const std::string& command,
                                      const FieldOptions& fields) {
  std::vector<std::string> hints;
  for (const std::string& message : messages) {
    std::string hint;
    if (StartsWith(message, "GIF File name invalid.") && fields.file)
      hint = FileNameHint(*fields.file);
    else if (StartsWith(message, "Could not open file for writing") && fields.file)
      hint = FolderHint(*fields.file);
    else if (StartsWith(message, "File i/o error") && fields.file)
      hint = "note: the GIF could not be written to " + *fields.file +
             " (is the disk full, or did the program reading the pipe stop?)";
    else if (StartsWith(message, "Palette not found;") && fields.palette)
      hint = PaletteHint(*fields.palette);
    else if (command == "motion" && StartsWith(message, "Subimage is fully cropped;"))
      hint = "note: nothing of the frame is left after Auto-Crop: it equals frame 1, or it lies off the screen; "
             "--no-auto-crop stores it anyway";
    else if (command == "motion" && StartsWith(message, "You have not defined the GIF image;"))
      hint = "note: there is no animation in progress here (no KVTAGIF1.DAT); start one with "
             "`agif still -o OUT.gif -n FRAMES IMAGE` first";
    if (!hint.empty()) hints.push_back(hint);
  }
  return hints;
}

// `before` is the state read ahead of the command. With 3 of 5 frames on disk now, the note is
// "frame 3 of 5 stored". With no unfinished animation left but one in `before`, its last frame is
// taken as stored, giving "frame 5 of 5 stored" and the GIF's name. The state on disk must be
// tested first, because `before` is also set in the middle of an animation.
std::string StoredNote(const std::optional<AnimationState>& before) {
  const std::optional<AnimationState> now = AnimationInProgress();
  if (now && now->framesStored < now->numFrames)
    return "frame " + std::to_string(now->framesStored) + " of " + std::to_string(now->numFrames) + " stored";
  if (before)
    return "frame " + std::to_string(before->numFrames) + " of " + std::to_string(before->numFrames) +
           " stored; the GIF " + before->gifFileName + " was written";
  return "";
}

std::string ReplacedNote(const AnimationState& replaced) {
  return "note: the animation in progress (" + replaced.gifFileName + ", " + std::to_string(replaced.framesStored) +
         " of " + std::to_string(replaced.numFrames) + " frames stored) was replaced by this one";
}
