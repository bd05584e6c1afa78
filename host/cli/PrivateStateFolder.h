// The private folder of one `agif build`: its state file lives there, so the
// build neither sees nor ends an animation in progress in the user's folder,
// two builds never meet, and nothing of it is left behind, not even when the
// build is interrupted by a signal or killed outright.
#pragma once

#include <cstddef>
#include <string>

struct PrivateStateFolder {
  std::string path;  // full path, empty until made
  int lockFd = -1;   // the folder itself, flock-ed for the build's life
  PrivateStateFolder() = default;
  PrivateStateFolder(const PrivateStateFolder&) = delete;
  PrivateStateFolder& operator=(const PrivateStateFolder&) = delete;
  ~PrivateStateFolder();
};

// The plug-ins' GIF of run `run` (from 1) of a maker's build, in the folder;
// and whether `name` is one.
std::string RunGifPath(const PrivateStateFolder& folder, size_t run);
bool MatchesRunGifName(const char* name);

// Makes the folder under $TMPDIR (else /tmp), locks it, points the plug-ins at
// it and removes it again on SIGINT, SIGTERM or SIGHUP. Folders of earlier
// builds of this user whose lock is free (their build is gone) are removed
// first. False with `error` set when no folder can be made.
bool MakePrivateStateFolder(PrivateStateFolder& folder, std::string& error);

// Removes the private folders under `parent` that belong to this user and
// whose build is gone; returns how many.
int RemoveStalePrivateFolders(const std::string& parent);
