// Where the animation's state file lives. The plug-ins keep KVTAGIF1.DAT in
// the folder AGIF_STATE_DIR names, else in their current directory; GIMP
// starts every plug-in process in its own start directory, which changes
// with how GIMP was started. So the bridge names one fixed folder, "agif"
// under GIMP's own folder, unless the setting (environment, or a line in a
// file of GIMP's environ/ folder) names another by its full path.
#pragma once

#include <string>

// The folder the bridge keeps the state file in when the setting is unset.
std::string DefaultStateFolder();

// The state file's path as the plug-ins will open it.
std::string StateFilePath();

// Sets the setting to DefaultStateFolder() (made as needed) when it is unset,
// so that the plug-ins and the bridge agree on one folder. True when the
// setting then names a folder by its full path; false with `error` set when
// it names something the plug-ins cannot use, so that the call says so
// rather than failing to write the state file.
bool UseStateFolder(std::string& error);
