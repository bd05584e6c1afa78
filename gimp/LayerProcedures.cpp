/*
 * Registers and runs two GIMP procedures that hand pictures to agif build as PNG frames: one makes
 * a frame of each layer of an image, the other a frame of each image in a list. Both check their
 * parameters, read pixels, write the frames in batches to a temporary folder, run the build on
 * those files and turn its outcome into the call's end. The folder goes when the call returns, so
 * the build has to be over by then. The layer procedure also keeps its dialog's entries in GIMP's
 * session data, where the next call finds them.
 */
#include "gimp/LayerProcedures.h"

#include <libgimp/gimpui.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gimp/BridgeBuild.h"
#include "gimp/CallReport.h"
#include "gimp/Display.h"
#include "gimp/FramePng.h"
#include "gimp/FromLayersDialog.h"
#include "gimp/GifName.h"
#include "gimp/LayerFrames.h"
#include "gimp/LayerPixels.h"
#include "gimp/Procedures.h"
#include "gimp/ShownPixels.h"
#include "host/prep/Workers.h"

namespace {

constexpr const char* kFromLayersTitle = "Animated GIF from Layers";

// A folder of the call's own for the frame files, removed with them.
struct FrameFolder {
  // Empty when the folder could not be made; callers check this before they ask for a name.
  std::string path;
  std::vector<std::string> files;
  FrameFolder() {
    // mkdtemp replaces the six X's in place, so `name` holds the real folder only after it
    // succeeds.
    std::string name = std::string(g_get_tmp_dir()) + "/agif-layers-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) path = name;
  }
  ~FrameFolder() {
    // rmdir removes only an empty folder, so the files go first. A name whose file was not written
    // yet is simply not found.
    for (const std::string& file : files) unlink(file.c_str());
    if (!path.empty()) rmdir(path.c_str());
  }
  // A copy would remove the same files a second time, while the other still needs them.
  FrameFolder(const FrameFolder&) = delete;
  FrameFolder& operator=(const FrameFolder&) = delete;
  // Names run frame00001.png, frame00002.png and so on. The name is recorded before the file
  // exists, so a call that fails halfway still removes what it wrote.
  std::string Next() {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%05zu.png", files.size() + 1);
    files.push_back(path + name);
    return files.back();
  }
};

// The frames waiting to be written: they are written side by side, a batch
// of at most about 256 MB at a time.
struct FrameBatch {
  struct Frame {
    std::string path;
    int32_t width = 0, height = 0;
    RgbaTopDown rgba;
  };
  std::vector<Frame> frames;
  // The sum of the frames' pixel bytes, which AddToBatch compares with its limit.
  size_t bytes = 0;
};

// Writes the waiting frames in parallel and empties the batch, whether or not the writing
// succeeded. An empty batch succeeds.
bool WriteBatch(FrameBatch& batch, std::string& error) {
  // One text for each frame, so the workers never write to the same string.
  std::vector<std::string> errors(batch.frames.size());
  RunOnWorkers(batch.frames.size(), [&](size_t i) {
    const FrameBatch::Frame& f = batch.frames[i];
    // The returned bool is not needed: a failure leaves its text in errors[i], which is looked at
    // below.
    WriteFramePng(f.path, f.width, f.height, f.rgba, errors[i]);
  });
  // Frees the pixels now, before the caller reads further layers.
  batch = FrameBatch{};
  // Of several failures the one of the earliest frame is reported, whichever worker ended first.
  for (const std::string& e : errors)
    if (!e.empty()) {
      error = e;
      return false;
    }
  return true;
}

// Takes the frame over and writes the batch once it reaches the limit, so it may pass the limit by
// part of a frame. Frames of 1000 x 1000 take 4,000,000 bytes: 67 of them stay below 268,435,456,
// and the 68th sets off the writing. What remains after the last frame needs a WriteBatch call by
// the caller.
bool AddToBatch(FrameBatch& batch, FrameBatch::Frame frame, std::string& error) {
  batch.bytes += frame.rgba.size();
  batch.frames.push_back(std::move(frame));
  return batch.bytes < (size_t(256) << 20) || WriteBatch(batch, error);
}

// The build's progress after the layers were read: the rest of GIMP's bar.
constexpr double kReadingPart = 0.2;
// A build half done shows 0.2 + 0.8 * 0.5 = 0.6 of the bar.
void BuildProgress(double done) { gimp_progress_update(kReadingPart + (1.0 - kReadingPart) * done); }

LayerCallEnd Failed(const std::string& text) { return LayerCallEnd{GIMP_PDB_EXECUTION_ERROR, text}; }

// What agif said, for GIMP: a failure's text, or the notes of a success on
// GIMP's standard error (its console).
LayerCallEnd EndOfBuild(const BridgeOutcome& outcome, const std::string& gif, size_t frames) {
  if (outcome.status != 0) {
    std::string text = outcome.said;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return Failed(text.empty() ? "agif build did not make the GIF" : text);
  }
  std::fputs(outcome.said.c_str(), stderr);
  struct stat info {};
  // A file that cannot be looked up is reported with size 0; the call still counts as a success.
  const uint64_t size = stat(gif.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
  const std::string said = "Wrote " + gif + " (" + std::to_string(frames) + " layers, " + SizeText(size) + ")";
  gimp_message(said.c_str());
  return LayerCallEnd{};
}

// photo.xcf gives photo.gif and a.b.xcf gives a.b.gif. A dot in first place is kept, so .xcf gives
// .xcf.gif. An image without a file, or with a name that cannot become UTF-8, gives animation.gif.
std::string DefaultGifName(gint32 image) {
  gchar* file = gimp_image_get_filename(image);
  gchar* base = file != nullptr ? g_path_get_basename(file) : nullptr;
  std::string name = base != nullptr ? base : "animation";
  g_free(base);
  g_free(file);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  gchar* utf8 = g_filename_to_utf8(name.c_str(), -1, nullptr, nullptr, nullptr);
  name = utf8 != nullptr ? utf8 : "animation";
  g_free(utf8);
  return name + ".gif";
}

// Gives the default entries when nothing is stored or DecodeFromLayers refuses the stored bytes.
FromLayersEntries RememberedFromLayers() {
  FromLayersEntries entries;
  const gint size = gimp_get_data_size(kFromLayersProcedure);
  if (size > 0) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    gimp_get_data(kFromLayersProcedure, bytes.data());
    DecodeFromLayers(bytes, entries);
  }
  return entries;
}

void RememberFromLayers(const FromLayersEntries& entries) {
  const std::vector<uint8_t> bytes = EncodeFromLayers(entries);
  gimp_set_data(kFromLayersProcedure, bytes.data(), guint32(bytes.size()));
}

// Runs in three ways: non-interactively with the file and options passed in, interactively with
// the dialog, or with the remembered entries and no dialog. After that the steps are the same:
// draw each layer on the canvas, write the result as a frame, and build.
LayerCallEnd RunFromLayers(gint nparams, const GimpParam* param) {
  // From the menu GIMP passes run mode, image and drawable only.
  const GimpRunMode mode = nparams > 0 ? GimpRunMode(param[0].data.d_int32) : GIMP_RUN_NONINTERACTIVE;
  // The count is tested before param[3] and param[4] are touched; only a non-interactive call has
  // to bring them.
  if (nparams < 3 || (mode == GIMP_RUN_NONINTERACTIVE &&
                      (nparams < 5 || param[3].type != GIMP_PDB_STRING || param[4].type != GIMP_PDB_STRING)))
    return LayerCallEnd{GIMP_PDB_CALLING_ERROR, "run mode, image, drawable, file name and options are needed"};
  const gint32 image = param[1].data.d_image;
  FromLayersEntries entries = RememberedFromLayers();
  std::string options;
  std::string file;
  if (mode == GIMP_RUN_NONINTERACTIVE) {
    file = param[3].data.d_string ? param[3].data.d_string : "";
    options = param[4].data.d_string ? param[4].data.d_string : "";
    entries = FromLayersEntries{};  // untagged layers combine, as GIMP's export does by default
  } else {
    // Only a first call finds no name here. Later calls keep the remembered one, even for another
    // image.
    if (entries.file.empty()) entries.file = DefaultGifName(image);
    if (mode == GIMP_RUN_INTERACTIVE) {
      if (!HaveDisplay())
        return Failed("agif-gimp: there is no display to show the dialog on; run the procedure non-interactively");
      // Comes after the HaveDisplay test, since this call would end the process without a display.
      gimp_ui_init("agif-gimp", FALSE);
      if (!RunFromLayersDialog(entries, kFromLayersTitle, ImageFolder(image))) return LayerCallEnd{GIMP_PDB_CANCEL, ""};
      // Stored before the build, so the entries are there again if the build fails. A cancelled
      // dialog stores nothing.
      RememberFromLayers(entries);
    }
    file = entries.file;
    options = OptionsOf(entries);
  }
  if (file.empty()) return Failed("Animated GIF from Layers needs the name of the GIF file to write");

  gint count = 0;
  gint32* stack = gimp_image_get_layers(image, &count);
  std::vector<gint32> layers(stack, stack + count);
  g_free(stack);
  std::reverse(layers.begin(), layers.end());  // GIMP lists the top layer first
  if (layers.size() < 2) {
    gchar* name = gimp_image_get_name(image);
    const std::string text = std::string("Animated GIF from Layers makes a frame of each layer, and ") +
                             (name ? name : "the image") +
                             " has one; add a layer for each further frame";
    g_free(name);
    return Failed(text);
  }

  gimp_progress_init(kFromLayersTitle);
  // Has to outlive RunBridgeBuild in the return below: its destructor deletes the frame files. It
  // also cleans up at each early return from here on.
  FrameFolder folder;
  if (folder.path.empty()) return Failed("agif-gimp: no folder for the frames in " + std::string(g_get_tmp_dir()));
  BridgeBuild build;
  build.options = FileNameOf(options.c_str());
  build.gif = FullGifPath(GifNameIn(FileNameOf(file.c_str()), ImageFolder(image)));
  build.framesAsShown = true;
  // The frames have the image's size, whatever the sizes of the layers.
  CanvasFrames canvas = StartCanvas(gimp_image_width(image), gimp_image_height(image));
  FrameBatch batch;
  std::string error;
  for (size_t i = 0; i < layers.size(); ++i) {
    LayerPixels layer;
    if (!ReadDrawableRgba(image, layers[i], layer, true, error)) return Failed(LayerName(layers[i]) + ": " + error);
    gchar* name = gimp_item_get_name(layers[i]);
    const LayerTags tags = TagsOfLayerName(name != nullptr ? name : "");
    g_free(name);
    // The layer's own tag wins over the choice for untagged layers.
    AddLayer(canvas, layer,
             tags.disposal == LayerDisposal::kUnspecified ? UntaggedDisposal(entries) : tags.disposal);
    // -1 marks a layer whose name gives no delay. One entry goes in for each frame, so delays and
    // frames stay in step.
    build.delaysMs.push_back(tags.delayMs.value_or(-1));
    build.frames.push_back(folder.Next());
    // The canvas pixels are copied, not moved, because the next AddLayer draws on them.
    if (!AddToBatch(batch, FrameBatch::Frame{build.frames.back(), canvas.width, canvas.height, canvas.rgba}, error))
      return Failed(error);
    // Reading fills the first fifth of the bar: after 5 of 10 layers it stands at 0.1, and
    // BuildProgress goes on from 0.2.
    gimp_progress_update(kReadingPart * double(i + 1) / double(layers.size()));
  }
  // Writes the frames left below the batch limit; without this the build would not find their
  // files.
  if (!WriteBatch(batch, error)) return Failed(error);
  return EndOfBuild(RunBridgeBuild(build, BuildProgress), build.gif, layers.size());
}

// tools/gimp-build.sh: agif build's command line, with the images GIMP
// opened in the place of the inputs it names, each as its one layer.
LayerCallEnd RunBuildImages(gint nparams, const GimpParam* param) {
  // The count comes first, so no parameter is read that was not passed. A count of 0 is accepted,
  // and then the array may be null.
  if (nparams < 5 || param[1].type != GIMP_PDB_STRING || param[2].type != GIMP_PDB_STRING ||
      param[3].type != GIMP_PDB_INT32 || param[4].type != GIMP_PDB_INT32ARRAY || param[3].data.d_int32 < 0 ||
      (param[3].data.d_int32 > 0 && param[4].data.d_int32array == nullptr))
    return LayerCallEnd{GIMP_PDB_CALLING_ERROR, "run mode, file name, options and the images are needed"};
  BridgeBuild build;
  build.gif = FullGifPath(FileNameOf(param[1].data.d_string ? param[1].data.d_string : ""));
  build.options = FileNameOf(param[2].data.d_string ? param[2].data.d_string : "");
  build.inputsInOptions = true;
  FrameFolder folder;
  if (folder.path.empty()) return Failed("agif-gimp: no folder for the frames in " + std::string(g_get_tmp_dir()));
  FrameBatch batch;
  std::string error;
  for (gint i = 0; i < param[3].data.d_int32; ++i) {
    const gint32 image = param[4].data.d_int32array[i];
    LayerPixels layer;
    // `false` leaves opacity and mask out of the alpha, unlike the frames made from layers.
    if (!ReadDrawableRgba(image, gimp_image_get_active_drawable(image), layer, false, error)) return Failed(error);
    build.frames.push_back(folder.Next());
    // The pixels can be moved here, as each image is a frame of its own with its own size and
    // nothing is drawn over it.
    if (!AddToBatch(batch, FrameBatch::Frame{build.frames.back(), layer.width, layer.height, std::move(layer.rgba)},
                    error))
      return Failed(error);
  }
  if (!WriteBatch(batch, error)) return Failed(error);
  // No progress function is passed, and the frame count stands where the message says layers.
  return EndOfBuild(RunBridgeBuild(build, nullptr), build.gif, build.frames.size());
}

}  // namespace

// Describes both procedures to GIMP. The order of each parameter list is the order in which
// RunFromLayers and RunBuildImages read param, so change them together.
void QueryLayerProcedures() {
  static GimpParamDef fromLayers[] = {
      {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"), const_cast<gchar*>("The run mode")},
      {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("The image whose layers are the frames")},
      {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"), const_cast<gchar*>("Unused")},
      {GIMP_PDB_STRING, const_cast<gchar*>("filename"),
       const_cast<gchar*>("The GIF to write; a name without a folder goes beside the image")},
      {GIMP_PDB_STRING, const_cast<gchar*>("options"),
       const_cast<gchar*>("agif build's options, as on its command line (\"\" for its defaults)")},
  };
  gimp_install_procedure(kFromLayersProcedure, "Make an animated GIF of the image's layers",
                         "Each layer is a frame, the bottom layer first, as GIMP shows it alone (opacity and mask "
                         "applied) at its offsets on the canvas. A layer's name may give its delay, \"(250ms)\", and "
                         "how it goes when the next comes: \"(combine)\" stays under it, \"(replace)\" is cleared. The "
                         "frames are prepared and the GIF finished as agif build does.",
                         "agif", "GPL-3.0-or-later", "2027", "Animated GIF from _Layers...", "RGB*, GRAY*, INDEXED*",
                         GIMP_PLUGIN, G_N_ELEMENTS(fromLayers), 0, fromLayers, nullptr);
  gimp_plugin_menu_register(kFromLayersProcedure, "<Image>/Filters/Animation");

  static GimpParamDef buildImages[] = {
      {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"), const_cast<gchar*>("The run mode (non-interactive only)")},
      {GIMP_PDB_STRING, const_cast<gchar*>("filename"), const_cast<gchar*>("The GIF to write")},
      {GIMP_PDB_STRING, const_cast<gchar*>("options"),
       const_cast<gchar*>("agif build's command line after \"build\", its inputs included")},
      {GIMP_PDB_INT32, const_cast<gchar*>("num-images"), const_cast<gchar*>("How many images")},
      {GIMP_PDB_INT32ARRAY, const_cast<gchar*>("images"),
       const_cast<gchar*>("The images GIMP opened, one for each input the command line's images name, in order")},
  };
  // Without a menu label the procedure gets no menu entry and is reached by its name alone.
  gimp_install_procedure(kBuildImagesProcedure, "agif build on images GIMP opened (tools/gimp-build.sh)",
                         "The command line is agif build's; the images take the place of its inputs.", "agif",
                         "GPL-3.0-or-later", "2027", nullptr, nullptr, GIMP_PLUGIN, G_N_ELEMENTS(buildImages), 0,
                         buildImages, nullptr);
}

bool IsLayerProcedure(const char* name) {
  return name != nullptr && (std::strcmp(name, kFromLayersProcedure) == 0 || std::strcmp(name, kBuildImagesProcedure) == 0);
}

// Call only with a name IsLayerProcedure accepted: null is not checked here, and any name other
// than kFromLayersProcedure runs the build on images.
LayerCallEnd RunLayerProcedure(const char* name, gint nparams, const GimpParam* param) {
  return std::strcmp(name, kFromLayersProcedure) == 0 ? RunFromLayers(nparams, param) : RunBuildImages(nparams, param);
}
