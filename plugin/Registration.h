// Test hook: replaces the allocation of the plug-in's record (null restores it).
#pragma once

#include "plugin/EffectDialogData.h"

using DialogDataAllocator = EffectDialogData* (*)();
void SetDialogDataAllocator(DialogDataAllocator allocate);
