/*
 * Turns one text of options into an argument list, has the command-line parser read it, and runs
 * the build in the same process with the call's own frames and output path put over what was
 * parsed. Standard error is captured from before the parse until after the build, so parser
 * messages, build notes and refusals come back in one text beside the exit status.
 */
#include "gimp/BridgeBuild.h"

#include <glib.h>

#include "host/call/StderrCapture.h"
#include "host/cli/CommandLine.h"

namespace {

BridgeOutcome Refused(const std::string& text) { return BridgeOutcome{kExitUsage, "agif: " + text + "\n"}; }

}  // namespace

bool SplitOptions(const std::string& text, std::vector<std::string>& words, std::string& error) {
  words.clear();
  // GLib reports text without any words as an error, yet here blank options are valid and give an
  // empty list.
  if (text.find_first_not_of(" \t\n") == std::string::npos) return true;
  gint count = 0;
  gchar** argv = nullptr;
  GError* failure = nullptr;
  if (!g_shell_parse_argv(text.c_str(), &count, &argv, &failure)) {
    error = std::string("the options cannot be read: ") + (failure ? failure->message : "unclosed quote");
    g_clear_error(&failure);
    return false;
  }
  words.assign(argv, argv + count);
  g_strfreev(argv);
  return true;
}

BridgeOutcome RunBridgeBuild(const BridgeBuild& build, ProgressSink progress) {
  std::vector<std::string> words;
  std::string error;
  if (!SplitOptions(build.options, words, error)) return Refused(error);
  words.insert(words.begin(), {"agif", "build"});
  // The frames are the images on the command line, after every option (their
  // full names never look like one).
  if (!build.inputsInOptions) words.insert(words.end(), build.frames.begin(), build.frames.end());
  // These pointers lead into the strings of words, so words must not change until parsing is over.
  // The closing null is left out of the count passed on.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // What agif says (its own words, the command line's, the plug-ins'), kept to tell.
  DescriptorCapture said;
  BeginDescriptorCapture(said);
  CommandLine line;
  BridgeOutcome outcome;
  // Help and the version go to standard output, as agif prints them.
  outcome.status = ParseCommandLine(int(argv.size() - 1), argv.data(), line);
  if (outcome.status == kExitDone)
    outcome = Refused("--help and --version only print; the options are agif build's (agif build --help lists them)");
  // A negative status means the parser found nothing to stop for, and only then may the build run.
  if (outcome.status < 0) {
    // The frames come last in the list, so comparing counts exposes bad options. With 3 frames, a
    // stray image makes 4 and stands first, while a final option lacking its value swallows a
    // frame and leaves 2.
    if (!build.inputsInOptions && line.images.size() > build.frames.size()) {
      outcome = Refused("the options name " + line.images[0] +
                        ", but the frames are the image's layers: give agif build's options only");
    } else if (!build.inputsInOptions && line.fields.file) {
      outcome = Refused("-o " + *line.fields.file +
                        ": the GIF's file is the File name the call gives; leave -o out of the options");
    } else if (!build.inputsInOptions && line.images.size() < build.frames.size()) {
      outcome = Refused("the options end with one that needs a value: " + build.options);
    } else if (line.host.interactive) {
      outcome = Refused("-i fills the plug-ins' dialogs at a terminal, which GIMP does not have; give the fields as "
                        "options instead");
    } else {
      line.images = build.frames;
      line.fields.file = build.gif;
      line.host.build.imageDelaysMs = build.delaysMs;
      line.host.build.framesAsShown = build.framesAsShown;
      ProgressSetup(false, -1);
      ProgressSetSink(progress);
      outcome.status = RunBuild(line);
      ProgressSetSink(nullptr);
    }
  }
  // Every path after the capture began comes through here to end it. Captured text goes first,
  // then the refusal, if there is one.
  outcome.said = EndDescriptorCapture(said) + outcome.said;
  // A call from GIMP has no command line to run --help on.
  const std::string runHelp = "Run with --help for more information.\n";
  for (size_t at; !build.inputsInOptions && (at = outcome.said.find(runHelp)) != std::string::npos;)
    outcome.said.erase(at, runHelp.size());
  return outcome;
}
