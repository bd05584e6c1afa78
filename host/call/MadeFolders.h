// Folders the program makes under TMPDIR with mkdtemp: a build's private
// state folder ("agif-build-XXXXXX") and a registration's scratch folder
// ("agif-register-XXXXXX"). Each is locked by the call that made it for as
// long as it is used, so that a later call can tell those of killed calls.
// Only names of exactly that form are ever taken for one.
#pragma once

#include <string>

constexpr const char* kBuildFolderPrefix = "agif-build-";
constexpr const char* kRegisterFolderPrefix = "agif-register-";

// `prefix` then the six letters or digits that mkdtemp puts for XXXXXX.
bool MatchesMadeFolderName(const char* name, const char* prefix);

// TMPDIR, else /tmp.
std::string TempParent();

// Makes `parent`/`prefix`XXXXXX and locks it. Returns the open, locked folder
// (its full path in `path`), or -1 with errno set. A folder that another call
// removed as stale between its making and the lock is made anew.
int MakeLockedFolder(const std::string& parent, const char* prefix, std::string& path);

// Offers `remove` each folder under `parent` of the prefix's exact form that
// belongs to this user and whose lock is free (its call is gone), held locked
// and open at `dirFd`; `remove` says whether it removed it. Returns how many.
// A call holds the lock from just after making its folder, and checks after
// taking it that the folder is still there.
int RemoveStaleFolders(const std::string& parent, const char* prefix,
                       bool (*remove)(int parentFd, const char* name, int dirFd));
