// agif demo: the sample frames that ship with agif, built into an animation.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/cli/Commands.h"

#ifndef AGIF_SAMPLES_DIR
#define AGIF_SAMPLES_DIR ""
#endif

namespace {

// stat follows links, so a link to a folder counts as one; a path that cannot be examined counts
// as no folder.
bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Uses the program's resolved path, not argv[0] or the current folder: /usr/bin/agif gives
// "/usr/bin". If the link cannot be read, "." stands in.
std::string ProgramFolder() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  // readlink adds no terminating zero, so the string is built from the returned length.
  std::string path(buffer, size_t(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

std::string SampleDirectory() {
  std::string beside = ProgramFolder() + "/samples";
  if (IsDirectory(beside)) return beside;
  // For a program in /usr/bin this is /usr/bin/../share/agif/samples, that is
  // /usr/share/agif/samples.
  std::string shared = ProgramFolder() + "/../share/agif/samples";
  if (IsDirectory(shared)) return shared;
  if (IsDirectory(AGIF_SAMPLES_DIR)) return AGIF_SAMPLES_DIR;
  return "";
}

std::vector<std::string> SampleFrames(const std::string& dir) {
  std::vector<std::string> frames;
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return frames;
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    // The test is case-sensitive and ignores what lies between prefix and suffix: "frame01.png"
    // passes, "Frame01.png" and "frame01.PNG" do not.
    if (name.size() > 4 && name.compare(0, 5, "frame") == 0 && name.compare(name.size() - 4, 4, ".png") == 0)
      frames.push_back(dir + "/" + name);
  }
  closedir(folder);
  // readdir promises no order, and this order becomes the animation's. It compares characters, not
  // numbers: "frame10.png" comes before "frame2.png", but after "frame02.png".
  std::sort(frames.begin(), frames.end());
  return frames;
}

int RunDemo(const CommandLine& line) {
  std::string dir = SampleDirectory();
  std::vector<std::string> frames = SampleFrames(dir);
  if (frames.size() < size_t(kMinBuildImages)) {
    std::fprintf(stderr, "agif: the sample frames are missing (looked for samples/frame*.png beside %s and in %s)\n",
                 ProgramFolder().c_str(), AGIF_SAMPLES_DIR);
    return kExitRefused;
  }
  // Works on a copy so that the host options and other fields carry over to RunBuild. Delay, loops
  // and comment are overwritten even when given; only the file name yields to the user's.
  CommandLine build = line;
  build.command = "demo";
  build.images = frames;
  if (!build.fields.file) build.fields.file = "demo.gif";
  build.fields.delay = "120";
  build.fields.loops = "-1";
  build.fields.gifComment = "agif demo: a ball over a still background";
  int status = RunBuild(build);
  if (status != kExitDone) return status;
  char resolved[PATH_MAX];
  const std::string& out = *build.fields.file;
  // Printing the path here would append text to the GIF data on standard output.
  if (out == "/dev/stdout") return kExitDone;  // `-o -`: the GIF is the output
  std::printf("%s\n", realpath(out.c_str(), resolved) ? resolved : out.c_str());
  return kExitDone;
}
