// The plug-in's resources: its dialog template and its string table.
#pragma once

#include "pm/Resources.h"

// String 1 is the message shown when the plug-in cannot start.
constexpr ULONG kLoadFailureString = 1;

const PmModuleResources* PluginResources();
