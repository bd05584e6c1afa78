// Test hook: replaces the allocation of the plug-in's record (null restores it).
#pragma once

using DialogDataAllocator = void* (*)();
void SetDialogDataAllocator(DialogDataAllocator allocate);
