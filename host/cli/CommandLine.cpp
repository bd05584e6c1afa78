// The command line of agif, parsed with CLI11. Field options keep their text
// exactly as given: the dialog, not the command line, decides what is valid.
#include "host/cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "host/call/FieldTable.h"

#ifndef AGIF_VERSION
// Takes effect only where the build has not defined the macro; the text follows "agif " in what
// --version prints.
#define AGIF_VERSION "0"
#endif

namespace {

const char* const kMainHelp =
    "agif builds an animated GIF one frame at a time with the Add Still and Add Motion\n"
    "plug-ins, as an image editor would: Add Still starts the animation with its first\n"
    "frame, each Add Motion adds the next, and the last one writes the GIF.\n";

const char* const kMainExamples =
    "Examples:\n"
    "  agif build -o walk.gif --delay 100 --loops -1 walk1.png walk2.png walk3.png\n"
    "  agif still -o ball.gif -n 3 --delay 200 ball1.png    (starts KVTAGIF1.DAT here)\n"
    "  agif motion --delay 200 ball2.png\n"
    "  agif motion --x=-30 --y 10 --dispose background ball3.png   (writes ball.gif)\n"
    "  agif demo -o demo.gif\n"
    "  agif plugins\n"
    "\n"
    "Numbers that people trip over:\n"
    "  --loops is the repeat count written into the file: players show the animation\n"
    "    once more than that; -1 repeats for ever.\n"
    "  --delay is in milliseconds and is stored in hundredths of a second (1005 ms is\n"
    "    stored as 100); browsers show frames below 20 ms for 100 ms.\n"
    "\n"
    "Exit status: 0 done; 1 the plug-in refused (its message is printed), a frame was\n"
    "fully cropped, or the dialog was cancelled; 2 bad command line or unreadable image.\n"
    "Plug-ins are loaded from AGIF_PLUGIN_DIR, else from beside the agif program (installed:\n"
    "../lib/agif from it).\n";

// Text options whose value may be empty. CLI11 takes no empty value, so
// `--delay=` and `--delay ""` reach it as a marker that stands for the empty
// text, and keep their place among other `--delay` options.
const char* const kEmptyMarker = "\x1f(empty)\x1f";
// Compares with the long form of the table's text and name fields. Box and dispose fields never
// match, so an empty value given to one of those goes on to CLI11 as typed.
bool IsTextOption(const std::string& option) {
  for (const Field& field : kFields)
    if ((field.kind == FieldKind::kText || field.kind == FieldKind::kName) && LongOption(field) == option) return true;
  return false;
}

// Copies the arguments after the program name and joins an empty value to its option: the three
// arguments `--delay`, an empty one and `a.png` become two, `--delay=` with the marker behind it
// and `a.png`. TakeParsedLine turns the marker back into an empty text once parsing is over.
std::vector<std::string> JoinEmptyValues(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // After `--` nothing is an option any more, so the rest is copied untouched, the `--`
    // included.
    if (arg == "--") {
      for (; i < argc; ++i) args.push_back(argv[i]);
      break;
    }
    // The empty value is used up here together with its option, hence the extra ++i; without it
    // the empty string would also be passed on as an argument of its own.
    if (IsTextOption(arg) && i + 1 < argc && argv[i + 1][0] == '\0') {
      args.push_back(arg + "=" + kEmptyMarker);
      ++i;
      continue;
    }
    // The `=` is taken off for the lookup only; the marker goes straight behind the one already in
    // the argument.
    if (arg.size() > 3 && arg.back() == '=' && IsTextOption(arg.substr(0, arg.size() - 1))) {
      args.push_back(arg + kEmptyMarker);
      continue;
    }
    args.push_back(arg);
  }
  return args;
}

// "R,G,B", "X,Y": integers separated by commas, each in [low, high].
bool ParseIntegers(const std::string& text, size_t count, long low, long high, long* out) {
  // pos walks from number to comma to number: for "10,-5" it is 0, then 2 at the comma, 3 at the
  // second number and 5 at the end, which is the text's size.
  size_t pos = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t used = 0;
    long value = 0;
    // std::stol throws both when there is no number at pos and when the number does not fit a
    // long; either way the text is refused.
    try {
      value = std::stol(text.substr(pos), &used);
    } catch (...) {
      return false;
    }
    if (used == 0 || value < low || value > high) return false;
    // Stored as soon as it passes, so after a false return `out` may hold some of the numbers.
    out[i] = value;
    pos += used;
    if (i + 1 < count) {
      if (pos >= text.size() || text[pos] != ',') return false;
      ++pos;
    }
  }
  // Whatever is left over refuses the text, such as the "px" of "5px" or a fourth number where
  // three are expected.
  return pos == text.size();
}

// "WxH": two sides 1..65535.
// WxH, or Wx / xH: the other side follows the picture's shape (0 here).
bool ParseSize(const std::string& text, long& w, long& h) {
  // "640x" gives w 640 and h 0, "x480" gives 0 and 480, and "x" alone is refused. The split is at
  // the first x, so a second one stays in the right part, where ParseIntegers refuses it. A typed
  // 0 is below the lower bound, which keeps 0 free to mean the side that was left out.
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const std::string left = text.substr(0, x), right = text.substr(x + 1);
  if (left.empty() && right.empty()) return false;
  long values[1];
  w = h = 0;
  if (!left.empty()) {
    if (!ParseIntegers(left, 1, 1, 65535, values)) return false;
    w = values[0];
  }
  if (!right.empty()) {
    if (!ParseIntegers(right, 1, 1, 65535, values)) return false;
    h = values[0];
  }
  return true;
}

// The lambda copies the bounds and the wording because CLI11 runs it long after this call has
// returned. CLI11 reads an empty result as accepted and anything else as the error text. `count`
// may be 3 at most, the size of `values`.
CLI::Validator ListOf(size_t count, long low, long high, const std::string& what) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        long values[3];
        return ParseIntegers(text, count, low, high, values) ? std::string() : "expected " + what + ", got \"" + text + "\"";
      },
      "");
}

// Option names without CLI11's "{false}" after an off form, which reads as
// the default; the help text says what the default is.
struct HelpFormatter : CLI::Formatter {
  // Cuts each brace pair out of the name CLI11 makes, so `--no-finish{false}` is listed as
  // `--no-finish`. An opening brace with no closing one ends the loop, which would otherwise find
  // that same brace for ever.
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    for (size_t open; (open = name.find('{')) != std::string::npos;) {
      const size_t close = name.find('}', open);
      if (close == std::string::npos) break;
      name.erase(open, close - open + 1);
    }
    return name;
  }
};

// A check box option: CLI11 fills `value`, the last of the on and off forms
// given wins; `target` stays unset when neither is given.
struct BoxOption {
  // Its count tells a box that was left alone from one that was switched off; `value` is false in
  // both cases.
  CLI::Option* option;
  std::optional<bool>* target;
  // On the heap because CLI11 keeps a reference to the bool: the address must not change when the
  // BoxOption is moved into the vector or the vector grows.
  std::unique_ptr<bool> value;
};

// Where CLI11 puts values that still need a step after parsing. The options refer to these members
// directly, so the object must stay in place until app.parse and TakeParsedLine are done.
struct Options {
  // This default and the one for the offset are parsed by ApplyHostOptions like typed text, even
  // when the option was not given, so they must remain valid lists.
  std::string transparentColor = "255,0,255";
  std::string offset = "0,0";
  int32_t baseHeight = 0;
  int fps = 0;
  std::string resize;
  double scale = 0;
  std::vector<BoxOption> boxes;
  // Points at fields of the CommandLine in which an empty marker may have to be replaced. Commands
  // that share a field each add it, so one pointer can occur several times.
  std::vector<std::optional<std::string>*> texts;
};

// Groups just the options added since `before` was taken; those the command already had keep their
// group.
void GroupNewOptions(CLI::App* app, const std::vector<CLI::Option*>& before, const std::string& group) {
  for (CLI::Option* option : app->get_options())
    if (std::find(before.begin(), before.end(), option) == before.end()) option->group(group);
}

// Besides adding the option, this enters the target in raw.texts, without which the empty marker
// would stay in the field as its text. TakeLast lets an option be repeated, so `--delay 100
// --delay 200` gives 200, where CLI11 would by default refuse the second one.
void AddText(Options& raw, CLI::App* app, const std::string& names, std::optional<std::string>& target,
             const std::string& help, const std::string& type = "TEXT") {
  raw.texts.push_back(&target);
  app->add_option(names, target, help)->type_name(type)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void AddBox(Options& raw, CLI::App* app, const std::string& on, const std::string& off, std::optional<bool>& target,
            const std::string& help) {
  BoxOption box{nullptr, &target, std::make_unique<bool>(false)};
  // The `!` before the off name makes CLI11 store false for that form, so both forms are one
  // option with one count. The empty default_str keeps a default out of the help.
  box.option = app->add_flag(off.empty() ? on : on + ",!" + off, *box.value, help)->default_str("");
  raw.boxes.push_back(std::move(box));
}

// The fields for which `in` holds, from the field table, in one help group.
void AddFields(Options& raw, CLI::App* app, FieldOptions& f, bool (*in)(const Field&), const std::string& group) {
  // Must be taken before the loop adds anything, since GroupNewOptions finds the new options by
  // comparing with this list.
  std::vector<CLI::Option*> before = app->get_options();
  for (const Field& field : kFields) {
    if (!in(field)) continue;
    if (field.kind == FieldKind::kBox) {
      AddBox(raw, app, field.option, field.offOption != nullptr ? field.offOption : "", f.*(field.box), field.help);
    } else if (field.kind == FieldKind::kDispose) {
      // The names are a fixed set, which IsMember checks during parsing. The field is not entered
      // in raw.texts, as JoinEmptyValues makes no marker for this kind.
      app->add_option(field.option, f.*(field.text), field.help)
          ->type_name(field.valueName)
          ->check(CLI::IsMember(std::vector<std::string>(std::begin(kDisposeNames), std::end(kDisposeNames))))
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    } else {
      AddText(raw, app, field.option, f.*(field.text), field.help, field.valueName);
    }
  }
  GroupNewOptions(app, before, group);
}

// A zero stillControl or motionPlace means that the field is absent from that dialog. InStillOnly,
// InMotionOnly and InBoth therefore never overlap, and a command that adds several of these groups
// does not add one field twice, which CLI11 would refuse.
bool InStillOnly(const Field& f) { return f.stillControl != 0 && f.motionPlace == 0; }
bool InStillOnlyTypedByBuild(const Field& f) { return InStillOnly(f) && f.typedByBuild; }
bool InMotionOnly(const Field& f) { return f.stillControl == 0 && f.motionPlace != 0; }
bool InBoth(const Field& f) { return f.stillControl != 0 && f.motionPlace != 0; }

void AddStillFields(Options& raw, CLI::App* app, FieldOptions& f, bool withFrames) {
  // `still` offers each still-only field, while build offers just those marked typedByBuild.
  AddFields(raw, app, f, withFrames ? InStillOnly : InStillOnlyTypedByBuild, "Add Still fields (dialog 100)");
}

void AddMotionFields(Options& raw, CLI::App* app, FieldOptions& f) {
  AddFields(raw, app, f, InMotionOnly, "Add Motion fields (dialog 200)");
}

void AddCommonFields(Options& raw, CLI::App* app, FieldOptions& f) {
  AddFields(raw, app, f, InBoth, "Fields of both dialogs");
}

// Called for still, motion and build with the same `host` and `raw`. That is harmless because one
// command at most is parsed in a run, and only its options write there. Colour and offset stay
// text until ApplyHostOptions splits them.
void AddHostOptions(CLI::App* app, HostOptions& host, Options& raw) {
  const char* group = "Host options";
  app->add_option("--transparent-color", raw.transparentColor,
                  "a colour whose pixels are all transparent in the GIF (default: none; only pixels whose alpha is "
                  "below 128 are transparent, and the plug-ins are told 255,0,255 for them, or a colour the image "
                  "does not use when an opaque pixel has 255,0,255)")
      ->type_name("R,G,B")
      ->check(ListOf(3, 0, 255, "R,G,B with each 0..255"))
      ->default_str("none")
      ->group(group);
  app->add_option("--offset", raw.offset, "the image's place in the host's picture (x, and y from its bottom)")
      ->type_name("X,Y")
      ->check(ListOf(2, -2147483647L, 2147483647L, "X,Y as two integers"))
      ->default_str("0,0")
      ->group(group);
  app->add_option("--base-height", raw.baseHeight, "height of the host's picture (default: the image's height)")
      ->type_name("H")
      ->group(group);
  app->add_flag("-i,--interactive", host.interactive, "fill the dialog yourself")->group(group);
  app->add_flag("-q,--quiet", host.quiet, "no progress bar")->group(group);
  app->add_flag("-v,--verbose", host.verbose, "also show the plug-ins' diagnostic lines (the GIF writer's trace)")
      ->group(group);
}

// Build only: how the GIF is made. These lead build's help; the dialogs'
// own fields come after them.
constexpr const char* kMakingGroup = "Making the GIF";

// strtod stops at the first character it cannot use, so `end` has to be at the terminator: "0.5x"
// is refused. An empty text needs its own test, because it would read as 0 with `end` at the
// terminator. "nan" fails both comparisons.
CLI::Validator NumberFromZeroToOne() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        return !text.empty() && *end == '\0' && value >= 0 && value <= 1
                   ? std::string()
                   : "must be a number from 0 (no dithering) to 1 (full); got \"" + text + "\"";
      },
      "");
}

// --fps, --resize and --scale go to `raw`, since ApplyBuildOptions must see whether they were
// given or take them apart. The other options write straight into `build`.
void AddBuildOptions(CLI::App* app, BuildOptions& build, Options& raw) {
  const char* group = kMakingGroup;
  app->add_option("--fps", raw.fps,
                  "frames per second, 1 to 100 (default 10; --plain: the dialogs' 1000 ms a frame); where a frame is "
                  "not a whole number of hundredths of a second, delays alternate to keep the rate")
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // The lower bound of 1 also matters to TimingOf, which divides 1000 by this number.
            long value = 0;
            return ParseIntegers(text, 1, 1, 100, &value)
                       ? std::string()
                       : "must be a whole number of frames per second, 1 to 100; got \"" + text + "\"";
          },
          ""))
      ->group(group);
  app->add_option("--resize", raw.resize, "scale every image to W x H pixels (Mitchell/Catmull-Rom filter); Wx or xH keeps the "
                  "image's shape")
      ->type_name("WxH")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            long w = 0, h = 0;
            return ParseSize(text, w, h) ? std::string() : "expected WxH, Wx or xH with each 1..65535, got \"" + text + "\"";
          },
          ""))
      ->group(group);
  app->add_option("--scale", raw.scale, "scale every image by this factor (0.5 halves each side)")
      ->type_name("NUMBER")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // strtod also reads "inf" and "nan" and turns "1e999" into infinity; isfinite refuses
            // the infinities, and the comparison with 0 refuses nan, zero and negative factors.
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            return !text.empty() && *end == '\0' && value > 0 && std::isfinite(value)
                       ? std::string()
                       : "must be a positive number (0.5 halves each side); got \"" + text + "\"";
          },
          ""))
      ->group(group);
  app->add_option("--dither", build.quality.dither,
                  "dithering of the quality colours (libimagequant), 0 (none) to 1 (full)")
      ->type_name("LEVEL")
      ->check(NumberFromZeroToOne())
      ->default_str("1")
      ->group(group);
  app->add_flag("--shared-palette", build.quality.sharedPalette,
                "one palette made from all frames for the quality colours, so a colour stays the same from frame to "
                "frame and what stays still does not flicker")
      ->group(group);
  app->add_flag("--plain", build.plain,
                "the plug-ins' own GIF: every image whole through the dialogs, their own defaults (1000 ms a "
                "frame), no preparation or finishing; 2 to 99 images. --expand, --size-w/-h, --dispose background "
                "or previous, --transparent-index, --no-auto-crop and -i need it and make a build plain")
      ->group(group);
  app->add_flag("--quality", build.quality.enabled,
                "with --plain, reduce each whole frame's colours with libimagequant (dithered) to as many as the "
                "plug-in keeps exactly, instead of the plug-in's own median cut; without --plain the quality "
                "colours are used wherever a frame's colours do not fit")
      ->group(group);
  app->add_flag("--optimize", build.optimize,
                "what build does unless --plain is given: each frame is compared with what the viewer shows and "
                "only the changed rectangle is stored; frames that change nothing lengthen the frame before; "
                "colours are kept exactly where they fit and made quality colours where they do not")
      ->group(group);
  // The value in braces is what CLI11 stores when the flag is given, so `--no-finish` sets
  // build.finish to false.
  app->add_flag("--no-finish{false}", build.finish,
                "leave the GIF as the plug-ins wrote it from the prepared frames, to compare with the finished one "
                "(at most 99 frames)")
      ->group(group);
}

// The fields and host options a GIF maker looks for first, in the making group.
void LeadWithMakingOptions(CLI::App* build) {
  // Looks the options up by name and moves them to another group, so it has to run after the
  // helpers that add them: get_option throws for a name the command does not have yet.
  for (const char* name : {"--file", "--loops", "--delay", "--max-colors", "--quiet", "--verbose"})
    build->get_option(name)->group(kMakingGroup);
  // Not CLI11's "required": its refusal would name --file, where people give -o.
  build->get_option("--file")->description("GIF file to write, required; - is standard output");
  build->get_option("--delay")
      ->description("how long each frame shows, in milliseconds (default: 10 frames a second; --plain: the "
                    "dialogs' own, 1000)");
  build->get_option("--loops")
      ->description("how many times the animation repeats; 0 or -1 repeats it for ever (default -1; --plain "
                    "takes -1 only, as the dialog does)");
  build->get_option("--quiet")->description("no progress bar and no notes");
}

void ApplyBuildOptions(CLI::App* app, const Options& raw, BuildOptions& build) {
  // Either option switches the quality colours on without --quality. The count is tested and not
  // the level, so `--dither 0` does it as well.
  if (app->count("--dither") || build.quality.sharedPalette) build.quality.enabled = true;
  if (app->count("--fps")) build.fps = raw.fps;
  if (app->count("--resize")) {
    long w = 0, h = 0;
    // The result needs no test, because the option's validator has passed the same text. For
    // "640x" the height becomes 0, the side that follows the picture's shape.
    ParseSize(raw.resize, w, h);
    build.size.width = int32_t(w);
    build.size.height = int32_t(h);
    build.resize = true;
  }
  // Cannot meet a --resize here: ParseCommandLine refuses the two together before this runs.
  if (app->count("--scale")) {
    build.size.scale = raw.scale;
    build.resize = true;
  }
}

void ApplyHostOptions(CLI::App* app, const Options& raw, HostOptions& host) {
  // The results of ParseIntegers are not tested: each text is either the default from Options or
  // has passed ListOf with these same bounds. Change the bounds in both places, or the arrays may
  // be read without having been filled.
  long rgb[3], xy[2];
  ParseIntegers(raw.transparentColor, 3, 0, 255, rgb);
  for (int i = 0; i < 3; ++i) host.placement.transparentColor[i] = uint8_t(rgb[i]);
  // Both bounds fit an int32_t, so the casts below lose nothing.
  ParseIntegers(raw.offset, 2, -2147483647L, 2147483647L, xy);
  host.placement.offsetX = int32_t(xy[0]);
  host.placement.offsetY = int32_t(xy[1]);
  if (app->count("--base-height")) host.placement.baseHeight = raw.baseHeight;
  // Kept apart from the colour itself, because typing 255,0,255 gives the same three numbers as
  // typing nothing.
  host.transparentColorNamed = app->count("--transparent-color") > 0;
}

// Levenshtein distance with adjacent swaps counted as one step.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the number of steps from the first i characters of `a` to the first j of `b`. The
  // extra row and column stand for an empty beginning, so the distance from an empty word is the
  // other word's length.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      // The cheapest of dropping a character, adding one, and replacing one, which is free where
      // the two are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // The swap: for "biuld" and "build", d[3][3] becomes d[1][1] + 1 = 1, where replacing both
      // letters would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

// Returns the nearest command, or "" when each is three or more steps away. The comparison is
// strict, so the first in the list wins a tie. A correct command comes back as itself with
// distance 0, which the caller has to tell from a slip.
std::string SuggestCommand(const std::string& word) {
  static const char* const kCommands[] = {"still", "motion", "build", "demo", "plugins"};
  std::string best;
  size_t bestDistance = 3;  // two slips at most
  for (const char* command : kCommands) {
    size_t distance = EditDistance(word, command);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = command;
    }
  }
  return best;
}

namespace {

// For an option that `command` does not have: the nearest one it has, as
// "did you mean --quality?", or "" when none is two slips away.
std::string SuggestOption(const CLI::App& command, const std::string& given) {
  // Cut at the `=`, so that the length of a value does not count as slips: `--dithr=0.5` is
  // compared as `--dithr`, one step from `--dither`.
  const std::string name = given.substr(0, given.find('='));
  std::string best;
  size_t bestDistance = 3;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& long_name : option->get_lnames()) {
      // The command knows this name, so the line was refused for some other reason and a
      // suggestion would mislead.
      if ("--" + long_name == name) return "";
      const size_t distance = EditDistance(name, "--" + long_name);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = "--" + long_name;
      }
    }
  }
  return best;
}

}  // namespace

namespace {

// still and motion take one image each, the picture their plug-in is called on.
void AddOneImage(CLI::App* command, CommandLine& line) {
  // line.images is a list because build fills the same one with many; expected(1) holds it to a
  // single image here.
  command->add_option("image", line.images, "the image (PNG, JPEG, binary PPM/PGM)")->required()->expected(1);
}

// The returned pointer belongs to `app` and is valid for as long as `app` is, as with the other
// functions that add a command.
CLI::App* AddStillCommand(CLI::App& app, Options& raw, CommandLine& line) {
  CLI::App* still = app.add_subcommand("still", "Add Still on IMAGE: start an animation with IMAGE as frame 1 "
                                                "(loads agstill.so only)");
  AddOneImage(still, line);
  AddStillFields(raw, still, line.fields, true);
  AddCommonFields(raw, still, line.fields);
  AddHostOptions(still, line.host, raw);
  still->footer(
      "Examples:\n"
      "  agif still -o anim.gif -n 4 --delay 150 --loops 2 first.png\n"
      "  agif still -o anim.gif -n 2 --no-cycle --max-colors 64 --gif-comment 'made by agif' first.jpg\n"
      "It writes KVTAGIF1.DAT in the current directory; `agif motion` adds the other frames.\n"
      "--loops 2 makes players show the animation 3 times; -1 repeats for ever.");
  return still;
}

CLI::App* AddMotionCommand(CLI::App& app, Options& raw, CommandLine& line) {
  CLI::App* motion = app.add_subcommand("motion", "Add Motion on IMAGE: add it as the next frame of the animation "
                                                  "in progress; the last one writes the GIF (loads agmotion.so only)");
  AddOneImage(motion, line);
  AddMotionFields(raw, motion, line.fields);
  AddCommonFields(raw, motion, line.fields);
  AddHostOptions(motion, line.host, raw);
  motion->footer(
      "Examples:\n"
      "  agif motion --delay 150 second.png\n"
      "  agif motion --x=-30 --y 10 --no-auto-crop --dispose background third.png\n"
      "  agif motion --expand --comment 'the end' last.ppm\n"
      "A frame that shows nothing new against frame 1 is reported as fully cropped (exit 1).");
  return motion;
}

CLI::App* AddBuildCommand(CLI::App& app, Options& raw, CommandLine& line) {
  CLI::App* build = app.add_subcommand(
      "build", "make an animated GIF of the images: each frame stores only what changes on screen, its colours "
               "exact where they fit, at 10 frames a second, in one finished file; --plain gives the plug-ins' own "
               "GIF (Add Still on the first image, Add Motion on each further one)");
  build->add_option("images", line.images,
                    "the frames, in order, any number of them (--plain: 2 to 99, as the plug-ins take); a folder "
                    "stands for its images in natural name order (frame2 before frame10)")
      ->required();
  // First, so that the making group leads the help; LeadWithMakingOptions comes after the field
  // and host helpers because it regroups options that they add.
  AddBuildOptions(build, line.host.build, raw);
  AddStillFields(raw, build, line.fields, false);
  AddMotionFields(raw, build, line.fields);
  AddCommonFields(raw, build, line.fields);
  AddHostOptions(build, line.host, raw);
  LeadWithMakingOptions(build);
  build->footer(
      "Examples:\n"
      "  agif build -o screencast.gif shot*.png\n"
      "  agif build -o clip.gif --fps 25 --scale 0.5 frames/\n"
      "  agif build -o chart.gif --fps 12 --shared-palette chart*.png\n"
      "  agif build -o slides.gif --delay 2000 --loops 0 a.jpg b.jpg c.jpg\n"
      "  agif build --plain -o once.gif --no-cycle --dispose background f1.ppm f2.ppm\n"
      "An image that repeats the one before lengthens the frame before. The Add Still and Add\n"
      "Motion fields above are typed into every frame's dialog; with --plain a frame that equals\n"
      "frame 1 is added again with Auto-Crop off.");
  return build;
}

CLI::App* AddDemoCommand(CLI::App& app, Options& raw, CommandLine& line) {
  CLI::App* demo = app.add_subcommand("demo", "build an animation from the sample frames that ship with agif and "
                                              "print its path");
  // Bound to the same field as the other commands' --file, so an empty name and `-` get the same
  // treatment in TakeParsedLine. The two flags below are added by hand because demo does not take
  // the other host options.
  AddText(raw, demo, "-o,--file", line.fields.file, "GIF file to write (default demo.gif)", "NAME");
  demo->add_flag("-q,--quiet", line.host.quiet, "no progress bar");
  demo->add_flag("-v,--verbose", line.host.verbose, "also show the plug-ins' diagnostic lines");
  demo->footer("Example:\n  agif demo && xdg-open demo.gif");
  return demo;
}

// After CLI11 refused the line: the nearest option to each unknown one.
void SuggestOptions(const std::vector<CLI::App*>& commands, int argc, char** argv) {
  // parsed() holds for the command CLI11 had entered before it refused the line; the others are
  // passed over. The scan starts at 2, behind the program and the command, and the size test skips
  // a bare `--`.
  for (const CLI::App* command : commands) {
    if (!command->parsed()) continue;
    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) continue;
      const std::string suggestion = SuggestOption(*command, arg);
      if (!suggestion.empty())
        std::fprintf(stderr, "agif: %s has no option %s; did you mean %s?\n", command->get_name().c_str(),
                     arg.substr(0, arg.find('=')).c_str(), suggestion.c_str());
    }
  }
}

// What the parsed line means once CLI11 has taken it: the command, the host's
// and the build's options, the boxes and the empty texts; 2 when the fields
// cannot be typed as given, else -1.
int TakeParsedLine(const std::vector<CLI::App*>& commands, const CLI::App* build, Options& raw, CommandLine& line) {
  // The order of the steps matters: markers become empty texts and `-` becomes /dev/stdout before
  // FieldOptionTrouble looks at the fields, so it judges the values that will be used.
  for (CLI::App* sub : commands) {
    if (!sub->parsed()) continue;
    line.command = sub->get_name();
    // demo and plugins lack the options that ApplyHostOptions asks about, and CLI11's count throws
    // for a name a command does not have. The same holds for ApplyBuildOptions and commands other
    // than build.
    if (line.command != "demo" && line.command != "plugins") ApplyHostOptions(sub, raw, line.host);
    if (sub == build) ApplyBuildOptions(sub, raw, line.host.build);
    // Records the first long name whichever form was typed, so `-o` is listed as --file. The order
    // is that in which the options were added, not typed. Positional images have no long name and
    // are left out.
    for (const CLI::Option* option : sub->get_options())
      if (option->count() > 0 && !option->get_lnames().empty()) line.optionsGiven.push_back("--" + option->get_lnames()[0]);
  }
  // Without the count test, a box nobody mentioned would be set to false instead of staying unset.
  // It also passes over the entries that other commands made for the same field.
  for (BoxOption& box : raw.boxes)
    if (box.option->count() > 0) *box.target = *box.value;
  for (std::optional<std::string>* text : raw.texts)
    if (*text && **text == kEmptyMarker) **text = "";
  // `-o -` is standard output, written in place as -o /dev/stdout is.
  if (line.fields.file && *line.fields.file == "-") line.fields.file = "/dev/stdout";
  const std::string trouble = FieldOptionTrouble(line.fields);
  if (!trouble.empty()) {
    std::fprintf(stderr, "agif: %s\n", trouble.c_str());
    return 2;
  }
  return -1;
}

}  // namespace

// Returns -1 when `line` is ready to be carried out. Otherwise the result is the exit status: 0
// after help or version, 2 after a refusal whose message has been printed.
int ParseCommandLine(int argc, char** argv, CommandLine& line) {
  // Catches a slip such as `agif biuld a.png` before CLI11 sees it. A word too far from any
  // command goes on to CLI11, which refuses it in its own words.
  if (argc > 1 && argv[1][0] != '-') {
    std::string word = argv[1], suggestion = SuggestCommand(word);
    if (!suggestion.empty() && suggestion != word) {
      std::fprintf(stderr, "agif: there is no command \"%s\"; did you mean \"%s\"? (agif --help lists them)\n",
                   word.c_str(), suggestion.c_str());
      return 2;
    }
  }
  CLI::App app(kMainHelp, "agif");
  app.footer(kMainExamples);
  app.set_version_flag("--version", std::string("agif ") + AGIF_VERSION);
  app.require_subcommand(1, 1);
  // Must be set before the commands are added, because a CLI11 subcommand takes over its parent's
  // formatter at the moment it is created.
  app.formatter(std::make_shared<HelpFormatter>());
  app.fallthrough(false);

  Options raw;
  CLI::App* build = nullptr;
  // `build` is assigned inside the list because its counts are needed again after parsing. The
  // helpers bind options to `raw` and `line`, so both must outlive app.parse.
  std::vector<CLI::App*> commands = {AddStillCommand(app, raw, line), AddMotionCommand(app, raw, line),
                                     build = AddBuildCommand(app, raw, line), AddDemoCommand(app, raw, line)};
  CLI::App* plugins = app.add_subcommand("plugins", "load and register both plug-ins and list their menu entries "
                                                    "(an animation in progress is left alone)");
  plugins->footer("Example:\n  AGIF_PLUGIN_DIR=build/bin agif plugins");
  commands.push_back(plugins);
  // `agif build --version` as well as `agif --version`.
  for (CLI::App* command : commands) command->set_version_flag("--version", std::string("agif ") + AGIF_VERSION);

  std::vector<std::string> args = JoinEmptyValues(argc, argv);
  std::reverse(args.begin(), args.end());  // CLI11 takes a vector in reverse order
  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    // Help and version arrive as exceptions too, with code 0. exit prints the text or the error;
    // CLI11's various error codes all become 2.
    int code = app.exit(e);
    if (code != 0) SuggestOptions(commands, argc, argv);
    return code == 0 ? 0 : 2;
  }
  // Safe to ask whichever command was parsed: when it was not build, both counts are 0.
  if (build->count("--scale") && build->count("--resize")) {
    std::fprintf(stderr, "agif: --scale and --resize both set the size; give one of them\n");
    return 2;
  }
  return TakeParsedLine(commands, build, raw, line);
}
