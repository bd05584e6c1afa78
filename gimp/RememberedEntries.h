// What a dialog remembers between two calls. Every call is a new process of
// the bridge, so the plug-in's own record starts afresh each time; the fields
// as they stood when OK was pressed are kept in GIMP (gimp_set_data, under the
// procedure's name) and typed into the next dialog before the user sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pm/FrontEnd.h"
#include "pm/ScriptedFrontEnd.h"

// The steps that give a dialog the fields of `view` back. Add Motion's
// position is left out: the dialog takes it from the layer at every start.
std::vector<PmScriptAction> EntriesOfView(const PmDialogView& view);

// Drops Add Motion's colour limit: on the first Add Motion of an animation
// the dialog shows the one Add Still stored.
void DropMotionColorLimit(std::vector<PmScriptAction>& entries);

std::vector<uint8_t> EncodeEntries(const std::vector<PmScriptAction>& entries);
// False when `bytes` are not what EncodeEntries made (nothing is then remembered).
bool DecodeEntries(const std::vector<uint8_t>& bytes, std::vector<PmScriptAction>& entries);

// gimp_get_data / gimp_set_data under `procedure`.
std::vector<PmScriptAction> LoadEntries(const char* procedure);
void StoreEntries(const char* procedure, const std::vector<PmScriptAction>& entries);

// Whether the animation in the state folder has only its first frame
// stored (the next Add Motion is the first).
bool OnlyFirstFrameStored();
