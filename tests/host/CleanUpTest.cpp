// What clean-up may remove: only names of exactly the forms the program makes,
// plain files and folders of this user that no living call holds, and a
// private folder only when nothing but a build's files are in it. Everything
// else in the folder, look-alike names included, stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "anim/TempFiles.h"
#include "host/call/ScratchRegistration.h"
#include "host/cli/PrivateStateFolder.h"
#include "tests/host/RunAgif.h"

namespace {

void Put(const std::string& path, const std::string& text = "x") {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// A file or folder of another user, when the test runs as root (otherwise
// the row is left out: only root can make one).
bool GiveAway(const std::string& path) { return geteuid() == 0 && lchown(path.c_str(), 65534, 65534) == 0; }

struct Entry {
  const char* name;
  // Makes the entry in the folder; false when it cannot be made here (the row
  // is then left out). Descriptors it keeps open (its lock) go to `held`.
  std::function<bool(const std::string& path, std::vector<int>& held)> make;
  bool removed;
};

bool File(const std::string& path, std::vector<int>&) {
  Put(path);
  return true;
}
bool LockedFile(const std::string& path, std::vector<int>& held) {
  Put(path);
  held.push_back(open(path.c_str(), O_RDONLY));
  return flock(held.back(), LOCK_EX) == 0;
}
bool ForeignFile(const std::string& path, std::vector<int>&) {
  Put(path);
  return GiveAway(path);
}
bool Folder(const std::string& path, std::vector<int>&) { return mkdir(path.c_str(), 0700) == 0; }
bool Link(const std::string& path, std::vector<int>&) { return symlink("elsewhere", path.c_str()) == 0; }

// Runs the clean-up over the rows' entries in a fresh folder; each row's
// entry is gone or still there as the row says.
void Check(const std::vector<Entry>& rows, const std::function<void(const std::string&)>& cleanUp) {
  ScratchDir dir;
  if (geteuid() == 0) chmod(dir.path.c_str(), 01777);  // a shared folder, as /tmp
  std::vector<int> held;
  std::vector<const Entry*> made;
  for (const Entry& row : rows)
    if (row.make(dir / row.name, held)) made.push_back(&row);
  cleanUp(dir.path);
  for (const Entry* row : made) {
    struct stat st {};
    EXPECT_EQ(lstat((dir / row->name).c_str(), &st) != 0, row->removed) << row->name;
  }
  for (int fd : held) close(fd);
}

TEST(CleanUp, TemporaryFilesOfKilledCallsGoAndNothingElse) {
  const std::vector<Entry> rows = {
      {".agif-4242-0.tmp", File, true},
      {".agif-4194304-99.tmp", File, true},
      {".KVTAGIF1.DAT.4242.7.tmp", File, true},
      // A user's files whose names only look like the program's.
      {".agif-notes.tmp", File, false},
      {".agif-4242-0.tmp.bak", File, false},
      {".agif-4242-100.tmp", File, false},
      {".agif-04242-0.tmp", File, false},
      {".agif-4242.0.tmp", File, false},
      {".KVTAGIF1.DAT.backup.tmp", File, false},
      {".KVTAGIF1.DAT.4242-7.tmp", File, false},
      // The program's names, but not a killed call's plain file of this user.
      {".agif-4243-0.tmp", LockedFile, false},
      {".agif-4244-0.tmp", Folder, false},
      {".agif-4245-0.tmp", Link, false},
      {".agif-4246-0.tmp", ForeignFile, false},
      {".KVTAGIF1.DAT.4246.0.tmp", ForeignFile, false},
  };
  Check(rows, [](const std::string& folder) {
    struct timespec later = CallStartTime();
    later.tv_sec += 60;  // every file is older than this call
    RemoveStaleTempFiles(folder, kGifTempPattern, later);
    RemoveStaleTempFiles(folder, kStateTempPattern, later);
  });
}

// A build's private folder holding a state file (and a temporary one).
bool BuildFolder(const std::string& path, std::vector<int>&) {
  if (mkdir(path.c_str(), 0700) != 0) return false;
  Put(path + "/KVTAGIF1.DAT", std::string(4096, 's'));
  Put(path + "/.KVTAGIF1.DAT.4242.0.tmp");
  return true;
}
bool BuildFolderWith(const std::string& path, std::vector<int>& held, const char* more) {
  if (!BuildFolder(path, held)) return false;
  Put(path + "/" + more);
  return true;
}
bool EmptyFolder(const std::string& path, std::vector<int>&) { return mkdir(path.c_str(), 0700) == 0; }
bool HeldFolder(const std::string& path, std::vector<int>& held) {
  if (mkdir(path.c_str(), 0700) != 0) return false;
  held.push_back(open(path.c_str(), O_RDONLY | O_DIRECTORY));
  return flock(held.back(), LOCK_EX) == 0;
}

TEST(CleanUp, PrivateFoldersOfKilledBuildsGoAndNothingElse) {
  const std::vector<Entry> rows = {
      {"agif-build-Ab12cD", BuildFolder, true},
      {"agif-build-Zz9900", EmptyFolder, true},
      // A maker's: its frames kept, the runs written, a run being written.
      {"agif-build-Mk0001",
       [](const std::string& p, std::vector<int>& h) {
         if (!BuildFolder(p, h)) return false;
         for (const char* name : {"frame0.raw", "frame17.raw", "run1.gif", "run12.gif", ".agif-4242-0.tmp"})
           Put(p + "/" + name);
         return true;
       },
       true},
      {"agif-build-Mk0002", [](const std::string& p, std::vector<int>& h) { return BuildFolderWith(p, h, "frame01.raw"); },
       false},
      {"agif-build-Mk0003", [](const std::string& p, std::vector<int>& h) { return BuildFolderWith(p, h, "run.gif"); },
       false},
      // A user's folders named alike: a cmake tree, a results folder.
      {"agif-build-release", [](const std::string& p, std::vector<int>& h) { return BuildFolderWith(p, h, "CMakeCache.txt"); },
       false},
      {"agif-build-2023", [](const std::string& p, std::vector<int>& h) { return BuildFolderWith(p, h, "results.csv"); },
       false},
      {"agif-build-ab-12c", BuildFolder, false},
      // The program's form, but more in it than a build puts there.
      {"agif-build-Ab12cE", [](const std::string& p, std::vector<int>& h) { return BuildFolderWith(p, h, "results.csv"); },
       false},
      {"agif-build-Ab12cF",
       [](const std::string& p, std::vector<int>& h) {
         return BuildFolder(p, h) && mkdir((p + "/sub").c_str(), 0700) == 0;
       },
       false},
      {"agif-build-Ab12cG", HeldFolder, false},
      {"agif-build-Ab12cH", [](const std::string& p, std::vector<int>& h) { return BuildFolder(p, h) && GiveAway(p); },
       false},
      {"agif-build-Ab12cI",
       [](const std::string& p, std::vector<int>& h) { return BuildFolder(p, h) && GiveAway(p + "/KVTAGIF1.DAT"); },
       false},
  };
  Check(rows, [](const std::string& folder) { RemoveStalePrivateFolders(folder); });
}

TEST(CleanUp, ScratchFoldersOfKilledRegistrationsGoAndNothingElse) {
  const std::vector<Entry> rows = {
      {"agif-register-Ab12cD", EmptyFolder, true},
      {"agif-register-Ab12cE", HeldFolder, false},
      {"agif-register-Ab12cF", BuildFolder, false},
      {"agif-register-keep", EmptyFolder, false},
      {"agif-register-Ab12cG", [](const std::string& p, std::vector<int>& h) { return EmptyFolder(p, h) && GiveAway(p); },
       false},
  };
  Check(rows, [](const std::string& folder) { RemoveStaleScratchFolders(folder); });
}

}  // namespace
