// A GIF named without a folder means the image's own folder in GIMP (the
// plug-ins alone would take GIMP's start folder, which the person never sees).
#pragma once

#include <libgimp/gimp.h>

#include <string>
#include <vector>

#include "pm/ScriptedFrontEnd.h"

// The folder of the image's file; $HOME for an image never saved.
std::string ImageFolder(gint32 image);

// `name` in `folder` when it names no folder of its own, else as it is.
std::string GifNameIn(const std::string& name, const std::string& folder);

// Each text typed into Add Still's file field, taken as GifNameIn(folder).
void PlaceGifNames(std::vector<PmScriptAction>& script, const std::string& folder);

// `name` from the root: a name the plug-in took from the start folder gets it.
std::string FullGifPath(const std::string& name);
