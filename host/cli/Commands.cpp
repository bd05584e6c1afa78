// still, motion and build: read the image, load the plug-in, let the scripted
// user fill the dialog and press OK, and tell what came of it.
#include "host/cli/Commands.h"

#include <limits.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "anim/StateFile.h"

#include "host/call/DialogControls.h"
#include "host/call/Progress.h"
#include "host/call/ScratchRegistration.h"
#include "host/cli/HostNotes.h"
#include "host/cli/PrivateStateFolder.h"
#include "host/prep/CellPipeline.h"
#include "host/prep/FramePrep.h"
#include "host/prep/Optimize.h"
#include "host/prep/SameImages.h"
#include "host/prep/ShowThrough.h"
#include "host/prep/Workers.h"
#include "host/readers/FrameList.h"
#include "pm/terminal/TerminalFrontEnd.h"

// The readers keep their own copy of the longest side a GIF stores.
static_assert(kMaxImageSide == kMaxSide, "the readers and the plug-ins disagree on the longest side");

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

// Report, and after the messages the host's notes on what they mean here.
int Told(const EffectOutcome& outcome, const CommandLine& line, const FieldOptions& fields) {
  const int status = Report(outcome, line.host);
  for (const std::string& hint : MessageHints(outcome.actions, line.command, fields)) Say(hint);
  return status;
}

// Add Motion closes its dialog after one message only: the frame is fully cropped.
// Every other Add Motion that OK closes stores its cell or writes the GIF, so
// the state file tells it without reading the message.
bool OnlyFullyCropped(const EffectOutcome& outcome) {
  return outcome.nothingStored;
}

// The placement with the picture's own transparent colour.
HostPlacement PlacementOf(const CommandLine& line, const HostPicture& picture) {
  HostPlacement placement = line.host.placement;
  for (int i = 0; i < 3; ++i) placement.transparentColor[i] = picture.transparentColor[i];
  return placement;
}

// The input image that `out` names too (the same file, also through links), or "".
std::string InputNamedBy(const std::string& out, const std::vector<std::string>& images) {
  struct stat target {};
  if (stat(out.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return "";
  for (const std::string& image : images) {
    struct stat info {};
    if (stat(image.c_str(), &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino) return image;
  }
  return "";
}

}  // namespace

// What the call stored, as its last action reported it.
static std::optional<AnimationState> Stored(const EffectOutcome& outcome) {
  if (outcome.actions.empty()) return std::nullopt;
  return outcome.actions.back().animation;
}

int RunStill(const CommandLine& line) {
  HostPicture picture;
  if (!ReadPicture(line, line.images.at(0), picture)) return kExitUsage;
  if (!line.fields.file && !line.host.interactive) {
    Say("still needs the GIF file to write: -o OUT.gif (the File Name field)");
    return kExitUsage;
  }
  if (line.fields.file && !InputNamedBy(*line.fields.file, line.images).empty()) {
    Say("-o " + *line.fields.file + " is the input image " + line.images.at(0) +
        "; writing the GIF there at the last frame would destroy it; name another file");
    return kExitUsage;
  }
  const LoadedPlugin* still = Load(kStillPluginFile);
  if (still == nullptr) return kExitRefused;
  UserAtTerminal terminal;
  if (!StartUser(line, terminal)) return kExitUsage;
  PrintNote(DelayNote(line.fields.delay));
  PrintNote(CycleNote(line.fields));
  ProgressStartFrame(1, 0);
  const std::optional<AnimationState> before = AnimationInProgress();  // Add Still replaces it
  const EffectOutcome outcome =
      RunEffect(*still, picture, PlacementOf(line, picture), StillScript(line.fields), 1, UserOf(line));
  int status = Told(outcome, line, line.fields);
  if (status != kExitDone) {
    PrintNote(LoopsNote(line.fields.loops));
    return status;
  }
  if (before) Say(ReplacedNote(*before));
  if (!line.host.quiet) PrintNote(StoredNote(Stored(outcome)));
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
  PrintNote(DelayNote(line.fields.delay));
  ProgressStartFrame(1, 0);
  bool autoCrop = line.fields.autoCrop.value_or(true);
  const std::optional<AnimationState> before = AnimationInProgress();
  if (before && !InputNamedBy(before->gifFileName, line.images).empty()) {
    Say("the animation in progress writes its GIF to " + before->gifFileName + ", which is the input image " +
        line.images.at(0) + "; writing the GIF there would destroy it; give a copy of the image under another name");
    return kExitUsage;
  }
  // The GIF's name, for the notes on why it could not be written.
  FieldOptions told = line.fields;
  if (before && !told.file) told.file = before->gifFileName;
  const EffectOutcome outcome =
      RunEffect(*motion, picture, PlacementOf(line, picture), MotionScript(line.fields, autoCrop), 1, UserOf(line));
  const int status = Told(outcome, line, told);
  if (status == kExitDone && !line.host.quiet) PrintNote(StoredNote(Stored(outcome)));
  return status;
}


namespace {

// The delay of one frame in milliseconds, as the field reads it, and whether
// the field's text is a number the host can add up (for merged frames).
long long FrameDelayMs(const FieldOptions& fields) {
  long long ms = 0;
  if (fields.delay && LeadingNumber(*fields.delay, ms)) return ms;
  return 1000;  // the dialogs' own first delay
}

// --fps N: the delay in hundredths a GIF stores, nearest to 1000/N ms.
std::string FpsDelay(int fps, std::string& note) {
  const long hundredths = std::max(1L, std::lround(100.0 / fps));
  const double exact = 1000.0 / fps;
  const long ms = hundredths * 10;
  if (std::fabs(exact - double(ms)) > 1e-9) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "note: --fps %d: a frame shows for %ld ms, so the animation runs at %.4g frames a second: a GIF "
                  "stores delays in hundredths of a second, and %.4g ms is not one",
                  fps, ms, 1000.0 / double(ms), exact);
    note = text;
  }
  return std::to_string(ms);
}

// Frames of a build in runs: a frame whose picture is the one before it again
// shows nothing new, and its time goes to the frame before it.
struct FrameRun {
  size_t first = 0;  // index into the images
  size_t count = 1;
};

bool SamePicture(const HostPicture& a, const HostPicture& b) {
  return a.width == b.width && a.height == b.height && a.hasHoles == b.hasHoles &&
         std::equal(a.transparentColor, a.transparentColor + 3, b.transparentColor) && a.pixels == b.pixels;
}

// --optimize's cells in flight for pictures of up to `pixels` pixels: six
// (more buy no time), fewer where they would hold more than about 160 MB at
// 24 bytes a pixel. A cell holds its frame, cut to the cell in place, a bit a
// pixel of what changed and, while it is reduced beside others, a copy of its
// colours: about 7 bytes a pixel, but counted at 7, six 1920 x 1080 cells at
// once made a build a tenth faster for a fifth more memory.
uint64_t CellsInBudget(uint64_t pixels) { return (uint64_t(160) << 20) / (pixels * 24 + 1); }

size_t CellsAhead(uint64_t pixels) { return size_t(std::clamp<uint64_t>(CellsInBudget(pixels), 2, 6)); }

// The images read at once for --optimize's plan of runs: every worker's
// worth, as long as they would hold no more than the cells will.
size_t PlanReadAhead(uint64_t pixels) {
  return size_t(std::clamp<uint64_t>(CellsInBudget(pixels), 2, std::max<size_t>(2, WorkerThreads())));
}

// A frame transparent where frame 1 draws, told once: a viewer keeps frame 1 there.
std::string ShowThroughNote(int frame, const std::string& path) {
  return "note: frame " + std::to_string(frame) + " (" + path +
         ") is transparent where frame 1 is not: a viewer shows frame 1 there, as frames are drawn over each "
         "other and frame 1 is never cleared; for a shape moving over nothing, give frame 1 a background";
}

// Opaque PNGs: each image is compared with the one before a row at a time,
// the pairs side by side, and read whole only when the rows cannot tell.
// Frame 1 has no holes, so nothing shows it through.
bool PlanRunsOfOpaquePngs(const std::vector<std::string>& images, const FramePrep& prep, size_t depth,
                          std::vector<FrameRun>& runs, std::string& error) {
  std::vector<uint8_t> repeats(images.size(), 0);
  std::vector<std::string> errors(images.size());
  // A pair read whole holds two pictures.
  RunOnWorkers(images.size() - 1, [&](size_t pair) {
    const size_t i = pair + 1;
    const Sameness rows = CompareImageRows(images[i - 1], images[i], prep.read.maxPixels);
    if (rows != Sameness::kUnknown) {
      repeats[i] = rows == Sameness::kSame;
      return;
    }
    HostPicture a, b;
    if (!ReadImageFile(images[i - 1], prep.read, a, errors[i]) || !ReadImageFile(images[i], prep.read, b, errors[i]))
      return;
    repeats[i] = SamePicture(a, b);
  }, 0, std::max<size_t>(1, depth / 2));
  for (size_t i = 0; i < images.size(); ++i) {
    if (!errors[i].empty()) {
      error = errors[i];
      return false;
    }
    if (repeats[i])
      ++runs.back().count;
    else
      runs.push_back(FrameRun{i, 1});
  }
  return true;
}

// The images are read `depth` at a time. Also gives the note above for the
// first such image, in `showThrough`.
bool PlanRuns(const std::vector<std::string>& images, const FramePrep& prep, size_t depth, std::vector<FrameRun>& runs,
              std::string& showThrough, std::string& error) {
  if (!prep.transparentColorNamed && OpaquePngRows(images[0], prep.read.maxPixels))
    return PlanRunsOfOpaquePngs(images, prep, depth, runs, error);
  FramePrep readOnly = prep;
  readOnly.resize = false;
  FramePipeline pipeline;
  StartFramePipeline(pipeline, images, readOnly, depth, false);
  HostPicture last;  // the image before, to compare with
  FirstFrameHoles firstHoles;
  for (size_t i = 0; i < images.size(); ++i) {
    PreparedFrame frame = TakePreparedFrame(pipeline);
    if (!frame.ok) {
      error = frame.error;
      return false;
    }
    if (i == 0)
      firstHoles = HolesOfFirstFrame(frame.picture, frame.holes);
    else if (showThrough.empty() && ShowsFrameOneThrough(firstHoles, frame.picture, frame.holes))
      showThrough = ShowThroughNote(int(runs.size()) + 1, images[i]);
    if (i > 0 && SamePicture(frame.picture, last))
      ++runs.back().count;
    else
      runs.push_back(FrameRun{i, 1});
    last = std::move(frame.picture);
  }
  return true;
}

// The images are read `depth` at a time; their colours are counted in turn.
bool MakeSharedPalette(const std::vector<std::string>& images, FramePrep& prep, size_t depth, std::string& error) {
  SharedPaletteHandle builder = StartSharedPalette();
  FramePipeline pipeline;
  StartFramePipeline(pipeline, images, prep, depth, false);
  for (size_t i = 0; i < images.size(); ++i) {
    PreparedFrame frame = TakePreparedFrame(pipeline);
    if (!frame.ok) {
      error = frame.error;
      return false;
    }
    if (!AddToSharedPalette(*builder, frame.picture, frame.holes, frame.picture.transparentColor, error)) return false;
  }
  return FinishSharedPalette(*builder, ExactColorLimit(prep.colorLimit, true), prep.sharedPalette, error);
}

// --optimize leaves the cells' places and sizes to the host.
std::string OptimizeConflict(const FieldOptions& fields) {
  if (fields.expand.value_or(false)) return "--expand";
  if (fields.transparentIndex) return "--transparent-index";  // colours the host cannot see become transparent
  if (fields.sizeW || fields.sizeH) return fields.sizeW ? "--size-w" : "--size-h";
  if (fields.dispose && (*fields.dispose == "background" || *fields.dispose == "previous"))
    return "--dispose " + *fields.dispose;
  return "";
}

// Where the plug-in puts an image of `picture`'s size: the --x and --y fields,
// else the dialog's first values from the host's offsets.
bool ImagePlace(const CommandLine& line, const HostPicture& picture, int32_t& x, int32_t& y) {
  long long value = 0;
  if (line.fields.x) {
    if (!LeadingNumber(*line.fields.x, value)) return false;
    x = int32_t(value);
  } else {
    x = line.host.placement.offsetX;
  }
  if (line.fields.y) {
    if (!LeadingNumber(*line.fields.y, value)) return false;
    y = int32_t(value);
  } else {
    int64_t base = line.host.placement.baseHeight.value_or(picture.height);
    int64_t top = base - line.host.placement.offsetY - picture.height - 1;
    y = int32_t(top < 0 ? 0 : top);
  }
  return true;
}

// What to do about a frame count the plug-ins do not take.
std::string FrameCountHint(int count) {
  if (count < kMinBuildImages) return "; for a picture that stays, give the image twice (without --optimize)";
  const int step = (count + kMaxBuildImages - 1) / kMaxBuildImages;
  return "; to keep the length, take every " +
         (step == 2 ? std::string("second") : step == 3 ? std::string("third") : std::to_string(step) + "th") +
         " image and a delay " + std::to_string(step) + " times as long";
}

// The longest delay a GIF frame stores: 65535 hundredths.
constexpr long long kLongestDelayMs = kMaxDelayMs;

std::string DelayText(long long ms) { return std::to_string(std::min(ms, kLongestDelayMs)); }

// Runs of repeats longer than a frame can show are split: the part after the
// first shows the same picture again (a one-pixel frame that changes
// nothing), so no time is lost.
std::vector<FrameRun> SplitLongRuns(const std::vector<FrameRun>& runs, long long frameMs) {
  if (frameMs <= 0) return runs;
  const size_t most = size_t(std::max(1LL, kLongestDelayMs / frameMs));
  std::vector<FrameRun> split;
  for (const FrameRun& run : runs)
    for (size_t done = 0; done < run.count; done += most)
      split.push_back(FrameRun{run.first + done, std::min(most, run.count - done)});
  return split;
}

}  // namespace

int CheckBuildLine(const CommandLine& line, std::vector<std::string>& images) {
  const BuildOptions& options = line.host.build;
  std::string error;
  if (!ExpandImageFolders(line.images, images, error)) {
    Say(error);
    return kExitUsage;
  }
  const int given = int(images.size());
  if (given < kMinBuildImages || (given > kMaxBuildImages && !options.optimize)) {
    Say("build takes 2 to 99 images, one for each frame (a GIF made by the plug-ins has 2 to 99 frames); " +
        std::to_string(given) + " given" + FrameCountHint(given));
    return kExitUsage;
  }
  if (!line.fields.file || line.fields.file->empty()) {
    Say("build needs the GIF file to write: -o OUT.gif");
    return kExitUsage;
  }
  const std::string overwritten = InputNamedBy(*line.fields.file, images);
  if (!overwritten.empty()) {
    Say("-o " + *line.fields.file + " is the input image " + overwritten +
        "; writing the GIF there would destroy it; name another file");
    return kExitUsage;
  }
  if (options.optimize) {
    std::string conflict = OptimizeConflict(line.fields);
    if (!conflict.empty()) {
      Say("--optimize chooses each cell's place, size and disposal itself; it cannot be used with " + conflict);
      return kExitUsage;
    }
  }
  if (options.fps && line.fields.delay) {
    Say("--fps and --delay both set the delay; give one of them");
    return kExitUsage;
  }
  return kExitDone;
}

namespace {

// The stages of a build, each a function, joined by the records below:
// the plan (every image's size and place, the frame count), the frame
// source (prepared pictures, or --optimize's cells, in order), the plug-in
// calls (Add Still on the first, Add Motion on each further one) and the
// finishing (the GIF is where it was asked to be).

// What the plan learnt of the images before the animation starts.
struct BuildPlan {
  std::vector<std::string> images;
  FieldOptions fields;          // the command line's, the delay set by --fps
  uint64_t largestPixels = 0;   // the largest picture the host works on
  int32_t screenW = 0, screenH = 0;  // frame 1's size: the GIF's screen
  std::vector<FrameRun> runs;   // the frames: runs of images that show the same
};

// Every image is checked before the animation starts, so that a bad file late
// in the list does not leave a half-built animation behind; what is odd about
// their sizes and places is told.
bool SurveyImages(const CommandLine& line, BuildPlan& plan) {
  const BuildOptions& options = line.host.build;
  std::string error, otherSize, offScreen;  // the first image of another size, placed wholly outside
  int otherSizes = 0;
  for (const std::string& path : plan.images) {
    HostPicture header;
    if (!ReadImageFile(path, ReadOptionsOf(line, true), header, error)) {
      Say(error);
      return false;
    }
    int32_t w = header.width, h = header.height;
    if (options.resize && !ResizedSize(options.size, header.width, header.height, w, h, error)) {
      Say(path + ": " + error);
      return false;
    }
    plan.largestPixels =
        std::max({plan.largestPixels, uint64_t(w) * uint64_t(h), uint64_t(header.width) * header.height});
    if (plan.screenW == 0) {
      plan.screenW = w, plan.screenH = h;
      continue;
    }
    if ((w != plan.screenW || h != plan.screenH) && otherSizes++ == 0)
      otherSize = path + " is " + std::to_string(w) + " x " + std::to_string(h);
    HostPicture placed;
    placed.width = w, placed.height = h;
    int32_t x = 0, y = 0;
    if (offScreen.empty() && ImagePlace(line, placed, x, y) &&
        (x >= plan.screenW || y >= plan.screenH || int64_t(x) + w <= 0 || int64_t(y) + h <= 0))
      offScreen = "note: " + path + " is placed at " + std::to_string(x) + "," + std::to_string(y) +
                  ", wholly outside frame 1's " + std::to_string(plan.screenW) + " x " +
                  std::to_string(plan.screenH) +
                  " screen, so it shows nothing (the frames after the first are placed by --x and --y, or --offset)";
  }
  PrintNote(offScreen);
  if (otherSizes > 0)
    PrintNote("note: " + otherSize + (otherSizes > 1 ? " (and " + std::to_string(otherSizes - 1) + " more differ)" : "") +
              ", but the GIF's screen is frame 1's " + std::to_string(plan.screenW) + " x " +
              std::to_string(plan.screenH) +
              ": what lies outside it is not shown, and a smaller frame covers only part of it");
  return true;
}

// What the host does to every picture.
FramePrep PrepOf(const CommandLine& line, const FieldOptions& fields) {
  const BuildOptions& options = line.host.build;
  FramePrep prep;
  prep.read = ReadOptionsOf(line, false);
  prep.transparentColorNamed = line.host.transparentColorNamed;
  prep.resize = options.resize;
  prep.size = options.size;
  prep.quality = options.quality;
  // The plug-in keeps a cropped cell's colours exactly only when they fit,
  // so --optimize reduces the changed pixels of the cells that do not (the
  // others stay as they are).
  if (options.optimize) prep.quality.enabled = true;
  prep.colorLimit = ColorLimitOfField(fields.maxColors);
  return prep;
}

// The frame source: the pictures the plug-ins are given, one a frame.
struct FrameSource {
  bool optimize = false;
  size_t depth = 1;  // frames prepared ahead
  FramePipeline pipeline;
  CellPipeline cells;
};

// One frame as the plug-in calls take it.
struct SourceFrame {
  bool ok = false;
  std::string error;
  HostPicture picture;
  bool holes = false;
  ScreenRect rect;  // --optimize: where the cell goes
};

// Starts the source and, for --optimize, finds which images repeat the one
// before (the frame count, which Add Still takes) while the first cells are
// already made. False when an image cannot be read.
bool StartFrameSource(const CommandLine& line, BuildPlan& plan, const FramePrep& prep, FrameSource& source) {
  source.optimize = line.host.build.optimize;
  // Without host work on the colours one image is read ahead, as an editor
  // would; the quality colours keep every worker busy.
  const bool hostWork = prep.quality.enabled || prep.resize;
  source.depth = hostWork ? FramesInFlight(plan.largestPixels) : 1;
  if (!source.optimize) {
    for (size_t i = 0; i < plan.images.size(); ++i) plan.runs.push_back(FrameRun{i, 1});
    return true;
  }
  // A repeat's cell changes nothing and is passed over.
  std::string showThrough, planError;
  std::future<bool> planned = std::async(std::launch::async, [&] {
    return PlanRuns(plan.images, prep, PlanReadAhead(plan.largestPixels), plan.runs, showThrough, planError);
  });
  StartFramePipeline(source.pipeline, plan.images, prep, std::min<size_t>(source.depth, 3), false);
  source.cells.shareSameTable = line.fields.skipSimilarLocals.value_or(true);
  StartCellPipeline(
      source.cells, source.pipeline, prep,
      [&line](const HostPicture& picture, int32_t& x, int32_t& y) { return ImagePlace(line, picture, x, y); },
      plan.images.size(), std::min(source.depth, CellsAhead(plan.largestPixels)));
  if (!planned.get()) {
    Say(planError);
    return false;
  }
  PrintNote(showThrough);
  plan.runs = SplitLongRuns(plan.runs, FrameDelayMs(plan.fields));
  return true;
}

// The frame of `run`: the prepared picture, or --optimize's cell (the cells of
// the images that repeat it are passed over).
SourceFrame NextFrame(FrameSource& source, const FrameRun& run) {
  SourceFrame frame;
  if (!source.optimize) {
    PreparedFrame prepared = TakePreparedFrame(source.pipeline);
    frame.ok = prepared.ok;
    frame.error = std::move(prepared.error);
    frame.picture = std::move(prepared.picture);
    frame.holes = prepared.holes;
    return frame;
  }
  OptimizedCell cell = TakeCell(source.cells);
  for (size_t i = 1; cell.ok && i < run.count; ++i) {
    OptimizedCell repeat = TakeCell(source.cells);
    if (!repeat.ok) {
      frame.error = repeat.error;
      return frame;
    }
  }
  frame.ok = cell.ok;
  frame.error = std::move(cell.error);
  frame.picture = std::move(cell.picture);
  frame.holes = cell.holes;
  frame.rect = cell.rect;
  return frame;
}

// The plug-in calls share one host session with both plug-ins, so remembered
// entries carry from frame to frame.
struct PluginCalls {
  const LoadedPlugin* still = nullptr;
  const LoadedPlugin* motion = nullptr;
  EffectUser user = USER_SCRIPT;
  int count = 0;  // the frames
  long long frameMs = 0;
  FirstFrameHoles firstHoles;
  bool toldShowThrough = false;
};

int AddFirstFrame(const CommandLine& line, const BuildPlan& plan, PluginCalls& calls, const SourceFrame& frame) {
  calls.firstHoles = HolesOfFirstFrame(frame.picture, frame.holes && !line.host.build.optimize);
  FieldOptions stillFields = plan.fields;
  stillFields.frames = std::to_string(calls.count);
  if (plan.runs[0].count > 1) stillFields.delay = DelayText(calls.frameMs * (long long)plan.runs[0].count);
  ProgressStartFrame(1, calls.count);
  const int status = Told(RunEffect(*calls.still, frame.picture, PlacementOf(line, frame.picture),
                                    StillScript(stillFields), 1, calls.user),
                          line, stillFields);
  if (status != kExitDone) PrintNote(LoopsNote(plan.fields.loops));
  return status;
}

// --optimize's cell k: its place, and its delay for the run it stands for.
int AddCell(const CommandLine& line, const BuildPlan& plan, PluginCalls& calls, int k, const SourceFrame& cell) {
  const FrameRun& run = plan.runs[size_t(k - 1)];
  ProgressStartFrame(k, calls.count);
  FieldOptions cellFields = plan.fields;
  cellFields.x = std::to_string(cell.rect.x);
  cellFields.y = std::to_string(cell.rect.y);
  cellFields.delay = DelayText(calls.frameMs * (long long)run.count);
  if (!cellFields.dispose) cellFields.dispose = "none";
  HostPlacement placement = line.host.placement;
  for (int i = 0; i < 3; ++i) placement.transparentColor[i] = cell.picture.transparentColor[i];
  return Told(RunEffect(*calls.motion, cell.picture, placement, MotionScript(cellFields, false), uint32_t(k), calls.user),
              line, cellFields);
}

// Frame k as the plug-in crops it.
int AddFrame(const CommandLine& line, const BuildPlan& plan, PluginCalls& calls, int k, const SourceFrame& frame) {
  const std::string& path = plan.images[plan.runs[size_t(k - 1)].first];
  if (!calls.toldShowThrough && ShowsFrameOneThrough(calls.firstHoles, frame.picture, frame.holes)) {
    calls.toldShowThrough = true;
    Say(ShowThroughNote(k, path));
  }
  const bool autoCrop = plan.fields.autoCrop.value_or(true);
  ProgressStartFrame(k, calls.count);
  const HostPlacement placement = PlacementOf(line, frame.picture);
  EffectOutcome outcome =
      RunEffect(*calls.motion, frame.picture, placement, MotionScript(plan.fields, autoCrop), uint32_t(k), calls.user);
  if (autoCrop && OnlyFullyCropped(outcome)) {
    // Nothing differs from frame 1, but the frame keeps its place and timing.
    Report(outcome, line.host, false);
    Say("note: frame " + std::to_string(k) + " (" + path +
        ") shows nothing new against frame 1; added again with Auto-Crop off");
    ProgressStartFrame(k, calls.count);
    outcome = RunEffect(*calls.motion, frame.picture, placement, MotionScript(plan.fields, false), uint32_t(k),
                        calls.user);
  }
  return Told(outcome, line, plan.fields);
}

// Each frame from the source through its plug-in call, in order.
int AddFrames(const CommandLine& line, const BuildPlan& plan, FrameSource& source, PluginCalls& calls) {
  SourceFrame frame = NextFrame(source, plan.runs[0]);
  if (!frame.ok) {
    Say(frame.error);
    return kExitUsage;
  }
  int status = AddFirstFrame(line, plan, calls, frame);
  for (int k = 2; k <= calls.count && status == kExitDone; ++k) {
    frame = SourceFrame{};  // the pictures held are this one and those being prepared
    frame = NextFrame(source, plan.runs[size_t(k - 1)]);
    if (!frame.ok) {
      Say(frame.error);
      return kExitUsage;
    }
    status = source.optimize ? AddCell(line, plan, calls, k, frame) : AddFrame(line, plan, calls, k, frame);
  }
  return status;
}

// The finishing: the last call wrote the GIF; it must be where it was asked to be.
int FinishBuild(const CommandLine& line) {
  struct stat info {};
  if (stat(line.fields.file->c_str(), &info) != 0) {
    Say(*line.fields.file + ": the animation was completed but the GIF file is not there");
    return kExitRefused;
  }
  return kExitDone;
}

}  // namespace

int RunBuild(const CommandLine& line) {
  // The host's workers share a few malloc arenas: a frame is made on one
  // thread and freed on another, and with an arena for every worker the
  // memory freed stays resident in each of them.
  mallopt(M_ARENA_MAX, 3);
  const BuildOptions& options = line.host.build;
  BuildPlan plan;
  const int refused = CheckBuildLine(line, plan.images);
  if (refused != kExitDone) return refused;
  plan.fields = line.fields;
  if (options.fps) {
    std::string note;
    plan.fields.delay = FpsDelay(*options.fps, note);
    PrintNote(note);
  }
  if (!SurveyImages(line, plan)) return kExitUsage;
  FramePrep prep = PrepOf(line, plan.fields);
  std::string error;
  if (prep.quality.enabled && prep.quality.sharedPalette &&
      !MakeSharedPalette(plan.images, prep, FramesInFlight(plan.largestPixels), error)) {
    Say(error);
    return kExitUsage;
  }
  // Palette and GIF names still mean the user's folder. The folder and the
  // plug-ins' registration (which works in a scratch folder of its own) come
  // before any worker reads an image by a name relative to the user's folder.
  PrivateStateFolder stateFolder;
  if (!MakePrivateStateFolder(stateFolder, error)) {
    Say(error);
    return kExitRefused;
  }
  PluginCalls calls;
  calls.still = Load(kStillPluginFile);
  if (calls.still == nullptr) return kExitRefused;
  calls.motion = Load(kMotionPluginFile);
  if (calls.motion == nullptr) return kExitRefused;

  FrameSource source;
  if (!StartFrameSource(line, plan, prep, source)) return kExitUsage;
  calls.count = int(plan.runs.size());
  if (calls.count < kMinBuildImages || calls.count > kMaxBuildImages) {
    Say("build takes 2 to 99 frames (a GIF made by the plug-ins has 2 to 99 frames); the " +
        std::to_string(plan.images.size()) + " images given make " + std::to_string(calls.count) +
        (calls.count == 1 ? " frame" : " different frames") + FrameCountHint(calls.count));
    return kExitUsage;
  }
  UserAtTerminal terminal;
  if (!StartUser(line, terminal)) return kExitUsage;
  calls.user = UserOf(line);
  PrintNote(DelayNote(plan.fields.delay));
  PrintNote(CycleNote(plan.fields));
  if (!source.optimize) StartFramePipeline(source.pipeline, plan.images, prep, source.depth, true);
  calls.frameMs = FrameDelayMs(plan.fields);

  const int status = AddFrames(line, plan, source, calls);
  return status == kExitDone ? FinishBuild(line) : status;
}
