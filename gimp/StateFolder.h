// Where the animation's state file lives. The plug-ins keep KVTAGIF1.DAT in
// their current directory, and GIMP starts every plug-in process in its own
// start directory (a desktop launch: $HOME). The setting AGIF_STATE_DIR
// (environment, or a line in a file of GIMP's environ/ folder) names another
// folder by its full path; the plug-ins keep the state file there, while GIF
// and palette names still mean GIMP's start directory, as they do for agif.
#pragma once

#include <string>

// The state file's path as the plug-ins will open it.
std::string StateFilePath();

// True when the setting is unset, or names a folder by its full path; false
// with `error` set when it names something the plug-ins cannot use, so that
// the call says so rather than failing to write the state file.
bool CheckStateFolder(std::string& error);
