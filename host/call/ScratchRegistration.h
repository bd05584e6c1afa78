// Registering a plug-in where its registration can do no harm. Registering
// agstill deletes the state file of the current directory, so a host that
// starts a new process per call (agif still and motion, agif plugins, the
// GIMP bridge) registers from an empty scratch directory and comes back: an
// animation in progress survives.
#pragma once

#include <string>

#include "host/call/PluginLoader.h"

// LoadPlugin with the current directory set to a fresh empty scratch folder
// for the time of the registration. A relative `dir` is taken from the
// current directory as it was. Null with `error` set on failure; the current
// directory is always given back.
const LoadedPlugin* LoadPluginInScratch(const std::string& dir, const char* fileName, std::string& error);

// Removes the scratch folders under `parent` that registrations killed
// part-way left: of this user, not held by a living call, and empty.
void RemoveStaleScratchFolders(const std::string& parent);
