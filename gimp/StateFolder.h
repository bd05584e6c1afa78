// Where the animation's state file lives. The plug-ins keep KVTAGIF1.DAT in
// their current directory, and GIMP starts every plug-in process in its own
// start directory; the setting AGIF_STATE_DIR (environment, or a line in a
// file of GIMP's environ/ folder) names another folder, so that a desktop
// launch does not leave state files in $HOME.
#pragma once

#include <string>

constexpr const char* kStateDirSetting = "AGIF_STATE_DIR";

// Makes the folder of the setting the current directory; true (and nothing
// changed) when it is unset or empty. False with `error` set when the folder
// cannot be entered.
bool EnterStateFolder(std::string& error);
