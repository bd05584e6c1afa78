// Turning the field options into the user's steps on the dialog.
#include "host/call/FieldScript.h"

#include <cctype>

#include "host/call/DialogControls.h"
#include "host/call/FieldTable.h"
#include "plugin/Limits.h"

namespace {

// An unset option adds no step, but a set one that is empty still does, so a caller can ask for a
// blank field.
void Type(std::vector<PmScriptAction>& script, USHORT id, const std::optional<std::string>& text) {
  if (text) script.push_back(PmScriptAction{PM_TYPE, id, *text, 0});
}

// False is a step of its own with value 0, because a box may be on when the dialog opens and then
// has to be turned off.
void Check(std::vector<PmScriptAction>& script, USHORT id, std::optional<bool> checked) {
  if (checked) script.push_back(PmScriptAction{PM_CHECK, id, "", *checked ? 1 : 0});
}

void Click(std::vector<PmScriptAction>& script, USHORT id) { script.push_back(PmScriptAction{PM_CLICK, id, "", 0}); }

// Gives the message for the first typed text over its limit, or "". The length is counted in
// bytes, and a text exactly at the limit passes: with a limit of 5, "12345" is fine and "123456"
// is reported.
std::string TooLong(const std::vector<PmScriptAction>& script) {
  for (const PmScriptAction& action : script) {
    const Field* field = action.kind == PM_TYPE ? FieldOfControl(action.id) : nullptr;
    if (field != nullptr && action.text.size() > field->most)
      return LongOption(*field) + " is " + std::to_string(action.text.size()) +
             " characters long; its dialog field takes at most " + std::to_string(field->most);
  }
  return "";
}

}  // namespace

// The steps follow the order of the table's rows. A row without a control in this dialog is passed
// over, which also keeps out the disposal row, whose text is a mode name and not something to
// type.
std::vector<PmScriptAction> StillScript(const FieldOptions& f) {
  std::vector<PmScriptAction> script;
  for (const Field& field : kFields) {
    if (field.stillControl == 0) continue;
    if (field.text != nullptr) Type(script, USHORT(field.stillControl), f.*(field.text));
    if (field.box != nullptr) Check(script, USHORT(field.stillControl), f.*(field.box));
  }
  Click(script, kButtonOk);
  return script;
}

std::vector<PmScriptAction> MotionScript(const FieldOptions& f, bool autoCrop) {
  // The order must match kDisposeNames, since the position of the name found there picks the
  // button here.
  static const USHORT kDisposeButtons[4] = {kMotionDisposeUnspecified, kMotionDisposeNone, kMotionDisposeBackground,
                                            kMotionDisposePrevious};
  std::vector<PmScriptAction> script;
  Check(script, kMotionAutoCrop, autoCrop);
  for (const Field* field : MotionFieldsInOrder()) {
    if (field->box == &FieldOptions::autoCrop) continue;  // set above, for every frame
    // This row has no control id of its own, so it must be caught before the text branch, which
    // would type the mode name into control 0. A name that matches none of the four clicks
    // nothing.
    if (field->kind == FieldKind::kDispose) {
      if (!f.dispose) continue;
      for (int i = 0; i < 4; ++i)
        if (*f.dispose == kDisposeNames[i]) Click(script, kDisposeButtons[i]);
    } else if (field->text != nullptr) {
      Type(script, USHORT(field->motionControl), f.*(field->text));
    } else {
      Check(script, USHORT(field->motionControl), f.*(field->box));
    }
  }
  Click(script, kButtonOk);
  return script;
}

// Controls outside the table, such as the disposal buttons and OK, come out as "a field".
std::string OptionOfControl(unsigned id) {
  const Field* field = FieldOfControl(id);
  return field != nullptr ? LongOption(*field) : "a field";
}

std::string FieldOptionTrouble(const FieldOptions& fields) {
  if (fields.frames) {
    const std::string& n = *fields.frames;
    // The length and digit tests come first, so std::stoi gets one or two digits and cannot throw.
    // "02" passes as 2, while "-5", "007" and "" fail here.
    bool number = !n.empty() && n.size() <= 2 && n.find_first_not_of("0123456789") == std::string::npos;
    if (!number || std::stoi(n) < kMinFrames || std::stoi(n) > kMaxFrames)
      return "--frames takes a number of frames from 2 to 99, not \"" + n + "\"";
  }
  // Both scripts are built just to measure their texts, so an option is checked whichever dialog
  // it belongs to. The Auto-Crop value plays no part, as boxes are not measured.
  std::string trouble = TooLong(StillScript(fields));
  return trouble.empty() ? TooLong(MotionScript(fields, true)) : trouble;
}

// On false, `value` is left as it was. "  -12ms" gives -12, while "+ 5" gives false because a
// digit must follow the sign directly.
bool LeadingNumber(const std::string& text, long long& value) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Once the number has reached this bound further digits are skipped but still consumed, so it
    // stays below 10000000000000 and cannot overflow however long the text is.
    if (v < 1000000000000LL) v = v * 10 + (text[i] - '0');  // large enough to be out of every range
  }
  value = negative ? -v : v;
  return true;
}

// A text without a number, a negative delay or one above 655350 ms (65535 hundredths) gets no note
// here.
std::string DelayNote(const std::optional<std::string>& delay) {
  long long ms = 0;
  if (!delay || !LeadingNumber(*delay, ms) || ms < 0 || ms > 655350) return "";
  // The division drops the remainder, so 15 ms is reported as 1/100 s; 20 ms passes without a
  // note.
  if (ms < 20)
    return "note: a delay of " + std::to_string(ms) + " ms is stored as " + std::to_string(ms / 10) +
           "/100 s; browsers show frames shorter than 20 ms for 100 ms";
  // 125 ms, for instance, is reported as 120 ms.
  if (ms % 10 != 0)
    return "note: a delay of " + std::to_string(ms) + " ms is stored as " + std::to_string(ms / 10 * 10) +
           " ms; a GIF stores delays in hundredths of a second";
  return "";
}

// An unset cycle option counts as on, so only an explicit --no-cycle together with a given loop
// count brings the note.
std::string CycleNote(const FieldOptions& fields) {
  if (fields.cycle.value_or(true) || !fields.loops) return "";
  return "note: --loops " + *fields.loops + " does nothing with --no-cycle: the animation plays once";
}

// The test is on the number read, not the text, so "0", "-0" and "0 times" all bring the note, and
// a text without a number does not.
std::string LoopsNote(const std::optional<std::string>& loops) {
  long long count = 0;
  if (!loops || !LeadingNumber(*loops, count) || count != 0) return "";
  return "note: --loops is how many times the animation repeats, 1..65535, so 0 is not taken; --loops -1 repeats it "
         "for ever, and --no-cycle plays it once";
}

// The limits themselves are accepted. A text such as "16 colours" gives 16, as only the leading
// number is read.
int ColorLimitOfField(const std::optional<std::string>& text) {
  long long value = 0;
  if (!text || !LeadingNumber(*text, value) || value < kMinColorLimit || value > kMaxColorLimit) return kMaxColorLimit;
  return int(value);
}
