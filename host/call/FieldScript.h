// The field options of the command line and the user actions they become:
// each text is typed into its control as given, each box set, then OK pressed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/call/FieldOptions.h"
#include "pm/ScriptedFrontEnd.h"

// Dialog 100: the given fields, then OK.
std::vector<PmScriptAction> StillScript(const FieldOptions& fields);
// Dialog 200: the given fields, Auto-Crop set to `autoCrop` (every frame gets
// the state asked for), then OK.
std::vector<PmScriptAction> MotionScript(const FieldOptions& fields, bool autoCrop);

// The command-line option that fills control `id`, for notes about it.
std::string OptionOfControl(unsigned id);

// Why the field options cannot be typed as given, or "": a text longer than
// its dialog field takes (the field would cut it, and a cut file name names
// another file), or a frame count that is not a number from 2 to 99 (the spin
// button would make it one).
std::string FieldOptionTrouble(const FieldOptions& fields);

// The delay in milliseconds as the dialog will read it ("%d": leading blanks,
// a sign, digits, the rest ignored); false when the text holds no number.
bool LeadingNumber(const std::string& text, long long& value);
// The colour limit that a --max-colors text gives, as the dialog reads it
// (blank or out of range: 256).
int ColorLimitOfField(const std::optional<std::string>& text);
// A note for a delay that browsers do not honour or that a GIF cannot store
// exactly (it keeps hundredths of a second), or "" when there is none.
std::string DelayNote(const std::optional<std::string>& delay);
// --loops with --no-cycle: the count is not used; else "".
std::string CycleNote(const FieldOptions& fields);
// After the dialog refused a loop count of 0: what to give instead; else "".
std::string LoopsNote(const std::optional<std::string>& loops);
