// Turning the field options into the user's steps on the dialog.
#include "host/FieldScript.h"

#include <cctype>

#include "host/DialogControls.h"
#include "plugin/Limits.h"

namespace {

// An unset option adds no step, so the dialog keeps what it already shows in that field. An option
// set to an empty string still adds a step, one that types empty text.
void Type(std::vector<PmScriptAction>& script, USHORT id, const std::optional<std::string>& text) {
  if (text) script.push_back(PmScriptAction{PM_TYPE, id, *text, 0});
}

void Check(std::vector<PmScriptAction>& script, USHORT id, std::optional<bool> checked) {
  if (checked) script.push_back(PmScriptAction{PM_CHECK, id, "", *checked ? 1 : 0});
}

void Click(std::vector<PmScriptAction>& script, USHORT id) { script.push_back(PmScriptAction{PM_CLICK, id, "", 0}); }

// Each control the command line types into, its option, and the most
// characters the plug-in takes from it (the field's text limit, or its read
// buffer where that is shorter: a palette name of 64 is read as 63).
struct ControlOption {
  unsigned id;
  const char* option;
  size_t most;
};

const ControlOption kControlOptions[] = {
    {kStillFile, "--file", kFileNameChars},
    {kStillFrames, "--frames", kFramesChars},
    {kStillLoops, "--loops", kBigNumberChars},
    {kStillDelay, "--delay", kBigNumberChars},
    {kStillPalette, "--palette", kPaletteBuffer - 1},
    {kStillTransparentIndex, "--transparent-index", kSmallNumberChars},
    {kStillMaxColors, "--max-colors", kSmallNumberChars},
    {kStillSizeW, "--size-w", kBigNumberChars},
    {kStillSizeH, "--size-h", kBigNumberChars},
    {kStillCellComment, "--cell-comment", kStillCommentChars},
    {kStillGifComment, "--gif-comment", kStillCommentChars},
    {kMotionX, "--x", kPositionChars},
    {kMotionY, "--y", kPositionChars},
    {kMotionDelay, "--delay", kBigNumberChars},
    {kMotionMaxColors, "--max-colors", kSmallNumberChars},
    {kMotionComment, "--comment", kMotionCommentChars},
};

// Returns a pointer into the static table, valid for the whole run, or null for a control that no
// option types into.
const ControlOption* ControlOptionOf(unsigned id) {
  for (const ControlOption& c : kControlOptions)
    if (c.id == id) return &c;
  return nullptr;
}

// Reports the first typed text that exceeds its limit, or an empty string when all fit. Check and
// click steps, and controls missing from the table, pass unexamined.
std::string TooLong(const std::vector<PmScriptAction>& script) {
  for (const PmScriptAction& action : script) {
    const ControlOption* c = action.kind == PM_TYPE ? ControlOptionOf(action.id) : nullptr;
    if (c != nullptr && action.text.size() > c->most)
      return std::string(c->option) + " is " + std::to_string(action.text.size()) +
             " characters long; its dialog field takes at most " + std::to_string(c->most);
  }
  return "";
}

}  // namespace

// The click on OK has to stay last: for a terminal user RunEffect drops a trailing click so that
// the person presses OK, and for a scripted one it adds its own closing step after it.
std::vector<PmScriptAction> StillScript(const FieldOptions& f) {
  std::vector<PmScriptAction> script;
  Type(script, kStillFile, f.file);
  Type(script, kStillFrames, f.frames);
  Check(script, kStillCycle, f.cycle);
  Type(script, kStillLoops, f.loops);
  Type(script, kStillDelay, f.delay);
  Type(script, kStillPalette, f.palette);
  Type(script, kStillTransparentIndex, f.transparentIndex);
  Check(script, kStillRemap, f.remap);
  Check(script, kStillSkipSimilarLocals, f.skipSimilarLocals);
  Type(script, kStillMaxColors, f.maxColors);
  Type(script, kStillSizeW, f.sizeW);
  Type(script, kStillSizeH, f.sizeH);
  Type(script, kStillCellComment, f.cellComment);
  Type(script, kStillGifComment, f.gifComment);
  Click(script, kButtonOk);
  return script;
}

std::vector<PmScriptAction> MotionScript(const FieldOptions& f, bool autoCrop) {
  std::vector<PmScriptAction> script;
  // A plain bool always fills the optional, so this step is present in every motion script, while
  // the other fields appear only when set.
  Check(script, kMotionAutoCrop, autoCrop);
  Type(script, kMotionX, f.x);
  Type(script, kMotionY, f.y);
  Check(script, kMotionExpand, f.expand);
  Type(script, kMotionDelay, f.delay);
  Type(script, kMotionMaxColors, f.maxColors);
  if (f.dispose) {
    const std::string& d = *f.dispose;
    // Any text other than the three compared here selects kMotionDisposePrevious.
    USHORT id = d == "unspecified" ? kMotionDisposeUnspecified
                : d == "none"      ? kMotionDisposeNone
                : d == "background" ? kMotionDisposeBackground
                                    : kMotionDisposePrevious;
    Click(script, id);
  }
  Type(script, kMotionComment, f.comment);
  Click(script, kButtonOk);
  return script;
}

// Never returns null, so RunEffect can append the result to a string directly.
const char* OptionOfControl(unsigned id) {
  const ControlOption* c = ControlOptionOf(id);
  return c != nullptr ? c->option : "a field";
}

std::string FieldOptionTrouble(const FieldOptions& fields) {
  if (fields.frames) {
    const std::string& n = *fields.frames;
    // The length test also protects std::stoi below: one or two digits can neither throw nor
    // overflow. "007" is refused for its length, and "1" passes here but falls to the range test.
    bool number = !n.empty() && n.size() <= 2 && n.find_first_not_of("0123456789") == std::string::npos;
    if (!number || std::stoi(n) < kMinFrames || std::stoi(n) > kMaxFrames)
      return "--frames takes a number of frames from 2 to 99, not \"" + n + "\"";
  }
  // Both scripts are built only to measure their texts, so an option is held to the limits of both
  // dialogs. The autoCrop value passed makes no difference, since TooLong skips check steps.
  std::string trouble = TooLong(StillScript(fields));
  return trouble.empty() ? TooLong(MotionScript(fields, true)) : trouble;
}

// Accepts leading spaces, one sign and then digits, and ignores whatever follows: "-5x" gives -5,
// while "+ 5" and "abc" fail. On failure value is left untouched.
bool LeadingNumber(const std::string& text, long long& value) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Further digits are still consumed but no longer added, so v ends at 9999999999999 at most
    // and cannot overflow.
    if (v < 1000000000000LL) v = v * 10 + (text[i] - '0');  // large enough to be out of every range
  }
  value = negative ? -v : v;
  return true;
}

std::string DelayNote(const std::optional<std::string>& delay) {
  long long ms = 0;
  // 655350 ms is 65535 hundredths, the largest delay a GIF's 16-bit field holds. Text outside the
  // range or without a number gets no note.
  if (!delay || !LeadingNumber(*delay, ms) || ms < 0 || ms > 655350) return "";
  // Tested before the rounding case, so 15 ms gets this note alone, with 15 / 10 giving 1/100 s.
  if (ms < 20)
    return "note: a delay of " + std::to_string(ms) + " ms is stored as " + std::to_string(ms / 10) +
           "/100 s; browsers show frames shorter than 20 ms for 100 ms";
  // Integer division drops the remainder: 25 ms becomes 25 / 10 * 10 = 20 ms.
  if (ms % 10 != 0)
    return "note: a delay of " + std::to_string(ms) + " ms is stored as " + std::to_string(ms / 10 * 10) +
           " ms; a GIF stores delays in hundredths of a second";
  return "";
}

std::string CycleNote(const FieldOptions& fields) {
  // An unset cycle counts as on, so the note needs an explicit "off" together with a loop count.
  if (fields.cycle.value_or(true) || !fields.loops) return "";
  return "note: --loops " + *fields.loops + " does nothing with --no-cycle: the animation plays once";
}

std::string LoopsNote(const std::optional<std::string>& loops) {
  long long count = 0;
  // Only a count that parses to zero is noted, which includes "00" and "-0".
  if (!loops || !LeadingNumber(*loops, count) || count != 0) return "";
  return "note: --loops is how many times the animation repeats, 1..65535, so 0 is not taken; --loops -1 repeats it "
         "for ever, and --no-cycle plays it once";
}

int ColorLimitOfField(const std::optional<std::string>& text) {
  long long value = 0;
  // A number outside the range yields the maximum, even one that is too small, rather than the
  // nearest bound. The range test also makes the narrowing to int below lossless.
  if (!text || !LeadingNumber(*text, value) || value < kMinColorLimit || value > kMaxColorLimit) return kMaxColorLimit;
  return int(value);
}
