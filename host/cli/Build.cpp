// agif build: one host session over many images. The stages, each a
// function, are joined by the records below: the plan (every image's size and
// place, the frames and their delays), the frame source (prepared pictures,
// or the maker's cells, in order), the plug-in calls (Add Still on the first
// frame of a run, Add Motion on each further one) and the output (the
// plug-ins' GIF where it was asked to be, or the maker's runs finished into
// one GIF and written there).
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>

#include "anim/GifOutput.h"
#include "host/call/DialogControls.h"
#include "host/call/Progress.h"
#include "host/cli/BuildTiming.h"
#include "host/cli/Commands.h"
#include "host/cli/HostCalls.h"
#include "host/cli/HostNotes.h"
#include "host/cli/PrivateStateFolder.h"
#include "host/finish/FinishGif.h"
#include "host/prep/CellPipeline.h"
#include "host/prep/FramePass.h"
#include "host/prep/FramePrep.h"
#include "host/prep/ShowThrough.h"
#include "host/prep/Workers.h"
#include "host/readers/FrameList.h"

// The readers keep their own copy of the longest side a GIF stores.
static_assert(kMaxImageSide == kMaxSide, "the readers and the plug-ins disagree on the longest side");

namespace {

// The maker's cells in flight for pictures of up to `pixels` pixels: six
// (more buy no time), fewer where they would hold more than about 160 MB at
// 24 bytes a pixel. A cell holds its frame, cut to the cell in place, a bit a
// pixel of what changed and, while it is reduced beside others, a copy of its
// colours: about 7 bytes a pixel, but counted at 7, six 1920 x 1080 cells at
// once made a build a tenth faster for a fifth more memory.
uint64_t CellsInBudget(uint64_t pixels) { return (uint64_t(160) << 20) / (pixels * 24 + 1); }

size_t CellsAhead(uint64_t pixels) { return size_t(std::clamp<uint64_t>(CellsInBudget(pixels), 2, 6)); }

// A frame transparent where frame 1 draws, told once (plain builds only): a
// viewer keeps frame 1 there. `plainBecause` is the option that made the
// build plain ("" for --plain itself).
std::string ShowThroughNote(int frame, const std::string& path, const std::string& plainBecause) {
  return "note: frame " + std::to_string(frame) + " (" + path +
         ") is transparent where frame 1 is not: a viewer shows frame 1 there, as frames are drawn over each "
         "other and the plug-ins never clear frame 1; for a shape moving over nothing, build without " +
         (plainBecause.empty() ? std::string("--plain") : plainBecause) +
         " (agif then clears what each frame leaves), or give frame 1 a background";
}

// --plain --quality --shared-palette: the images are read `depth` at a
// time, their colours counted in turn, and kept in `store` for the frames,
// which then read nothing again.
bool MakeSharedPalette(const std::vector<std::string>& images, FramePrep& prep, size_t depth, const FrameStore& store,
                       std::string& error) {
  SharedPaletteHandle builder = StartSharedPalette();
  FramePipeline pipeline;
  StartFramePipeline(pipeline, images, prep, depth, false);
  for (size_t i = 0; i < images.size(); ++i) {
    PreparedFrame frame = TakePreparedFrame(pipeline);
    if (!frame.ok) {
      error = frame.error;
      return false;
    }
    if (!AddToSharedPalette(*builder, frame.picture, frame.holes, frame.picture.transparentColor, error) ||
        !KeepFrame(store, i, frame, error))
      return false;
  }
  if (!FinishSharedPalette(*builder, ExactColorLimit(prep.colorLimit, true), prep.sharedPalette, error)) return false;
  prep.kept = &store;
  prep.keptCount = images.size();
  return true;
}

// The options that need the plug-ins' own cropping: the maker chooses each
// cell's place, size and disposal itself.
std::string PlainOnlyOption(const FieldOptions& fields) {
  if (fields.expand.value_or(false)) return "--expand";
  if (fields.transparentIndex) return "--transparent-index";  // colours the host cannot see become transparent
  if (fields.sizeW || fields.sizeH) return fields.sizeW ? "--size-w" : "--size-h";
  if (fields.dispose && (*fields.dispose == "background" || *fields.dispose == "previous"))
    return "--dispose " + *fields.dispose;
  if (!fields.autoCrop.value_or(true)) return "--no-auto-crop";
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
  if (count < kMinBuildImages) return "; for a picture that stays, give the image twice";
  const int step = (count + kMaxBuildImages - 1) / kMaxBuildImages;
  return "; a build that is not plain takes any number (or take every " +
         (step == 2 ? std::string("second") : step == 3 ? std::string("third") : std::to_string(step) + "th") +
         " image and a delay " + std::to_string(step) + " times as long)";
}

// What the plan learnt of the images before the animation starts.
struct BuildPlan {
  std::vector<std::string> images;
  BuildMode mode;
  FieldOptions fields;          // the command line's, --loops 0 made the plug-ins' -1
  FrameTiming timing;
  uint64_t largestPixels = 0;   // the largest picture the host works on
  int32_t screenW = 0, screenH = 0;  // frame 1's size: the GIF's screen
  std::vector<FrameRun> frames;  // runs of images that show the same, with their delays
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
  Note(line.host, offScreen);
  if (otherSizes > 0)
    Note(line.host, "note: " + otherSize +
                        (otherSizes > 1 ? " (and " + std::to_string(otherSizes - 1) + " more differ)" : "") +
                        ", but the GIF's screen is frame 1's " + std::to_string(plan.screenW) + " x " +
                        std::to_string(plan.screenH) +
                        ": what lies outside it is not shown, and a smaller frame covers only part of it");
  return true;
}

// What the host does to every picture.
FramePrep PrepOf(const CommandLine& line, const BuildPlan& plan) {
  const BuildOptions& options = line.host.build;
  FramePrep prep;
  prep.read = ReadOptionsOf(line, false);
  prep.transparentColorNamed = line.host.transparentColorNamed;
  prep.resize = options.resize;
  prep.size = options.size;
  prep.quality = options.quality;
  // The plug-in keeps a cropped cell's colours exactly only when they fit,
  // so the maker reduces the changed pixels of the cells that do not (the
  // others stay as they are).
  if (plan.mode.maker) prep.quality.enabled = true;
  prep.quality.ownRemap = plan.mode.maker;
  prep.framesAsShown = options.framesAsShown;
  prep.colorLimit = ColorLimitOfField(plan.fields.maxColors);
  return prep;
}

// The frame source: the pictures the plug-ins are given, one a frame.
struct FrameSource {
  bool cells = false;  // the maker's cells, else whole prepared frames
  size_t depth = 1;    // frames prepared ahead
  FrameStore store;    // the maker's frames, read once
  // The cells are cut from the frames, so they go first.
  std::unique_ptr<FramePipeline> pipeline = std::make_unique<FramePipeline>();
  std::unique_ptr<CellPipeline> cellPipeline;
};

// One frame as the plug-in calls take it.
struct SourceFrame {
  bool ok = false;
  std::string error;
  HostPicture picture;
  bool holes = false;
  ScreenRect rect;        // a cell: where it goes
  bool disposes = false;  // a cell: disposed to the background, for the frame after it
};

// Without host work on the colours one image is read ahead, as an editor
// would; the quality colours keep every worker busy.
size_t SourceDepth(const BuildPlan& plan, const FramePrep& prep) {
  return prep.quality.enabled || prep.resize ? FramesInFlight(plan.largestPixels) : 1;
}

// The maker's cells, from the first image on.
void StartCells(const CommandLine& line, const BuildPlan& plan, const FramePrep& prep, FrameSource& source) {
  StartFramePipeline(*source.pipeline, plan.images, prep, std::min<size_t>(source.depth, 3), false);
  source.cellPipeline = std::make_unique<CellPipeline>();
  source.cellPipeline->shareSameTable = plan.fields.skipSimilarLocals.value_or(true);
  StartCellPipeline(
      *source.cellPipeline, *source.pipeline, prep,
      [&line](const HostPicture& picture, int32_t& x, int32_t& y) { return ImagePlace(line, picture, x, y); },
      plan.images.size(), std::min(source.depth, CellsAhead(plan.largestPixels)));
}

// Starts the source and finds the frames. The maker first reads every image
// once (FramePass.h): which repeat the one before, and the palette; the cells
// are then cut from the frames it kept. False when an image cannot be read.
bool StartFrameSource(const CommandLine& line, BuildPlan& plan, FramePrep& prep, const PrivateStateFolder& folder,
                      FrameSource& source) {
  source.cells = plan.mode.maker;
  std::vector<FrameRun> runs;
  if (!source.cells) {
    source.depth = SourceDepth(plan, prep);
    for (size_t i = 0; i < plan.images.size(); ++i) runs.push_back(FrameRun{i, 1, 0});
  } else {
    source.store.folder = folder.path;
    const bool forced = line.host.build.quality.sharedPalette;
    SharedPaletteHandle shared = forced ? StartSharedPalette() : nullptr;
    FramePass pass;
    std::string error;
    // The bar runs from the start: the images read, then the frames made.
    const PassProgress progress = [](size_t read, size_t images) {
      ProgressStartFrame(int(read), int(images));
      ReportProgressToBar(99, 0);
    };
    if (!RunFramePass(plan.images, prep, source.store, FramesInFlight(plan.largestPixels), plan.largestPixels,
                      shared.get(), progress, pass, error) ||
        !ChoosePalette(pass, forced, shared.get(), prep, error)) {
      Say(error);
      return false;
    }
    prep.kept = &source.store;
    prep.keptCount = pass.kept;
    source.depth = SourceDepth(plan, prep);
    // The images the pass did not keep are compared while the cells are cut.
    std::vector<uint8_t> repeats = std::move(pass.repeats);
    std::future<bool> compared = std::async(std::launch::async, [&] {
      return FindLaterRepeats(plan.images, pass.read - 1, prep, FramesInFlight(plan.largestPixels), repeats, error);
    });
    StartCells(line, plan, prep, source);
    if (!compared.get()) {
      Say(error);
      return false;
    }
    for (size_t i = 0; i < plan.images.size(); ++i)
      if (repeats[i])
        ++runs.back().count;
      else
        runs.push_back(FrameRun{i, 1, 0});
    // A picture that stays is two frames: the GIF has at least two.
    if (runs.size() == 1) {
      --runs[0].count;
      runs.push_back(FrameRun{plan.images.size() - 1, 1, 0});
    }
  }
  plan.frames = TimedRuns(runs, plan.timing);
  return true;
}

// The frame of `run`: the prepared picture, or the maker's cell (the cells of
// the images that repeat it are passed over).
SourceFrame NextFrame(FrameSource& source, const FrameRun& run) {
  SourceFrame frame;
  if (!source.cells) {
    PreparedFrame prepared = TakePreparedFrame(*source.pipeline);
    frame.ok = prepared.ok;
    frame.error = std::move(prepared.error);
    frame.picture = std::move(prepared.picture);
    frame.holes = prepared.holes;
    return frame;
  }
  OptimizedCell cell = TakeCell(*source.cellPipeline);
  for (size_t i = 1; cell.ok && i < run.count; ++i) {
    OptimizedCell repeat = TakeCell(*source.cellPipeline);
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
  frame.disposes = cell.disposes;
  return frame;
}

// The plug-ins store at most 99 frames in a GIF, so the maker builds longer
// animations in runs, each its own GIF, joined when finished. A later run
// starts with a frame of nothing that the joining leaves out.
struct GifRun {
  size_t first = 0;  // index into the plan's frames
  size_t count = 0;
  bool placeholder = false;  // Add Still is given nothing: the run's first frame is left out
};

std::vector<GifRun> GifRunsOf(size_t frames, bool maker) {
  std::vector<GifRun> runs;
  if (!maker || frames <= size_t(kMaxBuildImages)) return {GifRun{0, frames, false}};
  runs.push_back(GifRun{0, size_t(kMaxBuildImages), false});
  for (size_t first = size_t(kMaxBuildImages); first < frames; first += size_t(kMaxBuildImages - 1))
    runs.push_back(GifRun{first, std::min(frames - first, size_t(kMaxBuildImages - 1)), true});
  return runs;
}

// The plug-in calls share one host session with both plug-ins, so remembered
// entries carry from frame to frame.
struct PluginCalls {
  const LoadedPlugin* still = nullptr;
  const LoadedPlugin* motion = nullptr;
  EffectUser user = USER_SCRIPT;
  int total = 0;  // the frames of the whole animation, for the progress bar
  FieldOptions fields;  // the plan's, with the GIF file of the run being made
  FirstFrameHoles firstHoles;
  bool toldShowThrough = false;
  bool firstDisposes = false;  // the maker's frame 1 disposes to the background (Add Still cannot say so)
};

// A picture of the screen's size with nothing on it.
HostPicture NothingShown(int32_t width, int32_t height) {
  HostPicture nothing;
  nothing.width = width, nothing.height = height;
  const uint8_t magenta[3] = {255, 0, 255};
  std::copy_n(magenta, 3, nothing.transparentColor);
  nothing.hasHoles = true;
  nothing.pixels.resize(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < nothing.pixels.size(); i += 3)
    nothing.pixels[i] = magenta[2], nothing.pixels[i + 1] = magenta[1], nothing.pixels[i + 2] = magenta[0];
  return nothing;
}

int AddStillOf(const CommandLine& line, const BuildPlan& plan, PluginCalls& calls, const GifRun& run,
               const HostPicture& picture, int k) {
  FieldOptions stillFields = calls.fields;
  stillFields.frames = std::to_string(run.count + (run.placeholder ? 1 : 0));
  if (plan.timing.typed || plan.frames[run.first].count > 1)
    stillFields.delay = DelayText(plan.frames[run.first].delayMs);
  ProgressStartFrame(k, calls.total);
  const int status = Told(
      RunEffect(*calls.still, picture, PlacementOf(line, picture), StillScript(stillFields), uint32_t(k), calls.user),
      line, stillFields);
  if (status != kExitDone) Note(line.host, LoopsNote(plan.fields.loops));
  return status;
}

// The maker's cell of frame k: its place, its delay for the images it
// stands for, and its disposal.
int AddCell(const CommandLine& line, PluginCalls& calls, int k, const FrameRun& frame, const SourceFrame& cell) {
  ProgressStartFrame(k, calls.total);
  FieldOptions cellFields = calls.fields;
  cellFields.x = std::to_string(cell.rect.x);
  cellFields.y = std::to_string(cell.rect.y);
  cellFields.delay = DelayText(frame.delayMs);
  if (cell.disposes)
    cellFields.dispose = "background";
  else if (!cellFields.dispose)
    cellFields.dispose = "none";
  HostPlacement placement = line.host.placement;
  for (int i = 0; i < 3; ++i) placement.transparentColor[i] = cell.picture.transparentColor[i];
  return Told(RunEffect(*calls.motion, cell.picture, placement, MotionScript(cellFields, false), uint32_t(k), calls.user),
              line, cellFields);
}

// Frame k as the plug-in crops it.
int AddFrame(const CommandLine& line, const BuildPlan& plan, PluginCalls& calls, int k, const FrameRun& run,
             const SourceFrame& frame) {
  const std::string& path = plan.images[run.first];
  if (!calls.toldShowThrough && ShowsFrameOneThrough(calls.firstHoles, frame.picture, frame.holes)) {
    calls.toldShowThrough = true;
    Note(line.host, ShowThroughNote(k, path, plan.mode.plainBecause));
  }
  FieldOptions fields = calls.fields;
  if (plan.timing.typed) fields.delay = DelayText(run.delayMs);
  const bool autoCrop = fields.autoCrop.value_or(true);
  ProgressStartFrame(k, calls.total);
  const HostPlacement placement = PlacementOf(line, frame.picture);
  EffectOutcome outcome =
      RunEffect(*calls.motion, frame.picture, placement, MotionScript(fields, autoCrop), uint32_t(k), calls.user);
  if (autoCrop && outcome.nothingStored) {
    // Nothing differs from frame 1, but the frame keeps its place and timing.
    Report(outcome, line.host, false);
    Note(line.host, "note: frame " + std::to_string(k) + " (" + path +
                        ") shows nothing new against frame 1; added again with Auto-Crop off");
    ProgressStartFrame(k, calls.total);
    outcome = RunEffect(*calls.motion, frame.picture, placement, MotionScript(fields, false), uint32_t(k), calls.user);
  }
  return Told(outcome, line, fields);
}

// The frames of one run from the source through their plug-in calls, in order.
int AddRun(const CommandLine& line, const BuildPlan& plan, FrameSource& source, PluginCalls& calls, const GifRun& run) {
  const bool cells = source.cells;
  size_t next = run.first;
  int status = kExitDone;
  if (run.placeholder) {
    status = AddStillOf(line, plan, calls, run, NothingShown(plan.screenW, plan.screenH), int(run.first + 1));
  } else {
    SourceFrame first = NextFrame(source, plan.frames[next++]);
    if (!first.ok) {
      Say(first.error);
      return kExitUsage;
    }
    calls.firstHoles = HolesOfFirstFrame(first.picture, first.holes && !cells);
    calls.firstDisposes = first.disposes;
    status = AddStillOf(line, plan, calls, run, first.picture, int(run.first + 1));
  }
  for (; next < run.first + run.count && status == kExitDone; ++next) {
    const int k = int(next + 1);
    SourceFrame frame = NextFrame(source, plan.frames[next]);
    if (!frame.ok) {
      Say(frame.error);
      return kExitUsage;
    }
    status = cells ? AddCell(line, calls, k, plan.frames[next], frame)
                   : AddFrame(line, plan, calls, k, plan.frames[next], frame);
  }
  return status;
}

// The plug-ins' GIF of a run, read back from the private folder.
bool TakeRunGif(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  // One read of the whole file: a photograph's run is megabytes.
  const std::streamoff size = in.tellg();
  bytes.resize(size > 0 ? size_t(size) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  const bool read = size >= 0 && in.gcount() == std::streamsize(bytes.size());
  in.close();
  unlink(path.c_str());
  return read;
}

// The maker's GIF, finished, written where -o says. A failure to write says
// what the plug-ins' own writer would.
int WriteFinishedGif(const CommandLine& line, const BuildPlan& plan, const std::vector<std::vector<uint8_t>>& runs,
                     bool firstDisposes) {
  FinishOptions options;
  options.forEach = [](size_t count, const std::function<void(size_t)>& task) { RunOnWorkers(count, task); };
  options.dropLaterRunsFirstFrame = true;
  if (firstDisposes) options.firstFrameDisposal = 2;
  options.gifComment = plan.fields.gifComment.value_or("");
  options.readByOwnCoder = true;  // the runs are the plug-ins' GIFs
  std::vector<uint8_t> gif;
  std::string error;
  if (!line.host.build.finish)
    gif = runs[0];
  else if (!FinishGifRuns(runs, gif, options, error)) {
    Say(error);
    return kExitRefused;
  }
  const GifWriteError written = WriteGifOutput(*plan.fields.file, [&gif](FILE* file) {
    if (file == nullptr) return GifWriteError::FileNotOpen;
    return std::fwrite(gif.data(), 1, gif.size(), file) == gif.size() && std::fflush(file) == 0 ? GifWriteError::None
                                                                                                 : GifWriteError::Io;
  });
  if (written == GifWriteError::None) return kExitDone;
  std::fprintf(stderr, "%s\n", GifWriteErrorText(written));
  ReportedAction failed;
  failed.message = written == GifWriteError::FileNotOpen ? ActionMessage::kGifNotOpen : ActionMessage::kGifIo;
  for (const std::string& hint : MessageHints({failed}, line.command, plan.fields)) Say(hint);
  return kExitRefused;
}

// The plug-ins' GIF must be where it was asked to be.
int CheckPlainGif(const CommandLine& line) {
  struct stat info {};
  if (stat(line.fields.file->c_str(), &info) != 0) {
    Say(*line.fields.file + ": the animation was completed but the GIF file is not there");
    return kExitRefused;
  }
  return kExitDone;
}

// Every run of the animation through the plug-ins, then the output.
int MakeAnimation(const CommandLine& line, BuildPlan& plan, FramePrep& prep, const PrivateStateFolder& folder,
                  PluginCalls& calls) {
  FrameSource source;
  if (!StartFrameSource(line, plan, prep, folder, source)) return kExitUsage;
  const int count = int(plan.frames.size());
  if (count < kMinBuildImages || (count > kMaxBuildImages && !plan.mode.maker)) {
    Say("build --plain takes 2 to 99 frames (a GIF made by the plug-ins has 2 to 99 frames); the " +
        std::to_string(plan.images.size()) + " images given make " + std::to_string(count) + " frames" +
        FrameCountHint(count));
    return kExitUsage;
  }
  if (count > kMaxBuildImages && !line.host.build.finish) {
    Say("--no-finish leaves the plug-ins' own GIF, of 2 to 99 frames; the " + std::to_string(plan.images.size()) +
        " images given make " + std::to_string(count) + " frames");
    return kExitUsage;
  }
  calls.total = count;
  if (!source.cells) StartFramePipeline(*source.pipeline, plan.images, prep, source.depth, true);
  std::vector<std::vector<uint8_t>> gifs;
  for (const GifRun& run : GifRunsOf(plan.frames.size(), plan.mode.maker)) {
    calls.fields = plan.fields;
    const std::string runGif = RunGifPath(folder, gifs.size() + 1);
    if (plan.mode.maker) calls.fields.file = runGif;
    const int status = AddRun(line, plan, source, calls, run);
    if (status != kExitDone) return status;
    if (!plan.mode.maker) return CheckPlainGif(line);
    gifs.emplace_back();
    if (!TakeRunGif(runGif, gifs.back())) {
      Say(runGif + ": the plug-ins wrote the run's GIF, but it cannot be read back");
      return kExitRefused;
    }
  }
  // The cells' screens and the frames in flight go before the finisher's
  // frames come, and the memory the workers' arenas kept of them goes back,
  // so that the finisher's peak does not stand on the cells'.
  source.cellPipeline.reset();
  source.pipeline.reset();
  malloc_trim(0);
  return WriteFinishedGif(line, plan, gifs, calls.firstDisposes);
}

}  // namespace

int CheckBuildLine(const CommandLine& line, std::vector<std::string>& images, BuildMode& mode) {
  const BuildOptions& options = line.host.build;
  std::string error;
  if (!ExpandImageFolders(line.images, images, error)) {
    Say(error);
    return kExitUsage;
  }
  if (options.plain && options.optimize) {
    Say("--plain gives the plug-ins' own GIF and --optimize prepares the frames; give one of them");
    return kExitUsage;
  }
  // A person at the dialogs fills every field, each cell's place too.
  const std::string plainOnly = line.host.interactive ? "-i" : PlainOnlyOption(line.fields);
  if (options.optimize && !plainOnly.empty()) {
    Say("--optimize chooses each cell's place, size and disposal itself; it cannot be used with " + plainOnly);
    return kExitUsage;
  }
  mode.maker = !options.plain && plainOnly.empty();
  if (!options.plain) mode.plainBecause = plainOnly;
  mode.note = options.plain || plainOnly.empty()
                  ? ""
                  : "note: " + plainOnly + " needs the plug-ins' own cropping, so this is a --plain build: the "
                                           "plug-ins' own GIF, every image whole, their own defaults";
  const int given = int(images.size());
  if (given < kMinBuildImages || (given > kMaxBuildImages && !mode.maker)) {
    Say((mode.maker ? std::string("build takes 2 or more images") : "build --plain takes 2 to 99 images") +
        ", one for each frame" +
        (mode.maker ? std::string() : " (a GIF made by the plug-ins has 2 to 99 frames)") + "; " +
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
  if (options.fps && line.fields.delay) {
    Say("--fps and --delay both set the delay; give one of them");
    return kExitUsage;
  }
  return kExitDone;
}

int RunBuild(const CommandLine& line) {
  // The host's workers share two malloc arenas: a frame is made on one
  // thread and freed on another, and with an arena for every worker the
  // memory freed stays resident in each of them (two against three: the
  // same time, photographs' peak 7 MB lower on 15 cores).
  mallopt(M_ARENA_MAX, 2);
  const BuildOptions& options = line.host.build;
  BuildPlan plan;
  const int refused = CheckBuildLine(line, plan.images, plan.mode);
  if (refused != kExitDone) return refused;
  Note(line.host, plan.mode.note);
  plan.fields = line.fields;
  plan.timing = TimingOf(options.fps, plan.fields.delay,
                         plan.mode.maker ? std::optional<int>(kMakerFps) : std::nullopt);
  if (!options.imageDelaysMs.empty()) {
    plan.timing.ownMs = options.imageDelaysMs;
    plan.timing.typed = true;
  }
  if (line.host.verbose) Note(line.host, plan.timing.note);
  long long loops = 0;
  if (plan.mode.maker && plan.fields.loops && LeadingNumber(*plan.fields.loops, loops) && loops == 0) {
    plan.fields.loops = "-1";
    Note(line.host, "note: --loops 0 repeats the animation for ever, as the plug-ins' --loops -1 does");
  }
  // The GIF is written by the host at the end; its name is tested now, as
  // Add Still tests it, so that no work is lost on a name that cannot be used.
  if (plan.mode.maker && !GifFileNameUsable(*plan.fields.file)) {
    std::fprintf(stderr, "%s\n", Refusal(ActionMessage::kGifFileNameInvalid).text.c_str());
    ReportedAction refusedName;
    refusedName.message = ActionMessage::kGifFileNameInvalid;
    for (const std::string& hint : MessageHints({refusedName}, line.command, plan.fields)) Say(hint);
    return kExitRefused;
  }
  if (!SurveyImages(line, plan)) return kExitUsage;
  FramePrep prep = PrepOf(line, plan);
  std::string error;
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
  FrameStore paletteKept{stateFolder.path};
  if (!plan.mode.maker && prep.quality.enabled && prep.quality.sharedPalette &&
      !MakeSharedPalette(plan.images, prep, FramesInFlight(plan.largestPixels), paletteKept, error)) {
    Say(error);
    return kExitUsage;
  }
  UserAtTerminal terminal;
  if (!StartUser(line, terminal)) return kExitUsage;
  calls.user = UserOf(line);
  if (!plan.timing.typed)
    Note(line.host, DelayNote(plan.fields.delay));
  else
    Note(line.host, ShortFrameNote(plan.timing.imageMs));
  Note(line.host, CycleNote(plan.fields));
  return MakeAnimation(line, plan, prep, stateFolder, calls);
}
