// The subcommands of agif.
#pragma once

#include <string>
#include <vector>

#include "host/call/Effect.h"
#include "host/call/FieldScript.h"
#include "host/cli/BuildOptions.h"
#include "plugin/Limits.h"

// Exit status.
constexpr int kExitDone = 0;     // the action did what was asked
constexpr int kExitRefused = 1;  // a message box was shown, the dialog was cancelled, or a plug-in failed
constexpr int kExitUsage = 2;    // bad command line or unreadable image

constexpr int kMinBuildImages = kMinFrames;
constexpr int kMaxBuildImages = kMaxFrames;

struct HostOptions {
  HostPlacement placement;
  bool transparentColorNamed = false;  // --transparent-color given
  bool interactive = false;
  bool quiet = false;
  bool verbose = false;  // show what the plug-ins write on standard error
  BuildOptions build;
};

struct CommandLine {
  std::string command;              // still, motion, build, demo, plugins
  std::vector<std::string> images;  // still and motion: one
  FieldOptions fields;
  HostOptions host;
  std::vector<std::string> optionsGiven;  // the command's options on the line, by long name ("--delay")
};

// How a build goes: the maker's preparation and finishing, or the plug-ins'
// own GIF (--plain, or an option that needs the plug-ins' own cropping).
struct BuildMode {
  bool maker = true;
  std::string note;  // why an option made it plain
  std::string plainBecause;  // that option, "" when none did
};

int RunStill(const CommandLine& line);
int RunMotion(const CommandLine& line);
int RunBuild(const CommandLine& line);
// build's refusals before it reads an image: folders become their images,
// the mode is chosen, then the image count, the GIF's name and options that
// do not go together are checked. kExitDone with `images` and `mode` filled,
// else the exit status (said why).
int CheckBuildLine(const CommandLine& line, std::vector<std::string>& images, BuildMode& mode);
int RunDemo(const CommandLine& line);
int RunPlugins(const CommandLine& line);

// The folder of the sample frames: beside the program, else where the build put them.
std::string SampleDirectory();
// The sample frames, in order.
std::vector<std::string> SampleFrames(const std::string& dir);
