// What still, motion and build share: telling the user, the person at the
// terminal, reading an image, loading a plug-in, and how a call ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/call/AnimationState.h"
#include "host/call/Effect.h"
#include "host/call/PluginLoader.h"
#include "host/cli/Commands.h"
#include "host/readers/ImageFile.h"

// "agif: TEXT" on standard error.
void Say(const std::string& text);
// A note, unless it is empty or -q asks for none.
void Note(const HostOptions& host, const std::string& note);

// -i: the dialogs are drawn on the terminal for a person, with the fields the
// command line gives already typed in. The terminal is given back at the end.
struct UserAtTerminal {
  bool installed = false;
  UserAtTerminal() = default;
  UserAtTerminal(const UserAtTerminal&) = delete;
  UserAtTerminal& operator=(const UserAtTerminal&) = delete;
  ~UserAtTerminal();
};
bool StartUser(const CommandLine& line, UserAtTerminal& terminal);
EffectUser UserOf(const CommandLine& line);

ImageReadOptions ReadOptionsOf(const CommandLine& line, bool headerOnly);
bool ReadPicture(const CommandLine& line, const std::string& path, HostPicture& picture);

// The plug-in `fileName` from agif's plug-in folder; null when it cannot
// start (its message boxes and the reason are printed).
const LoadedPlugin* Load(const char* fileName);

// Prints what the user would have seen and, with -v, the plug-in's
// diagnostics after it, and gives the exit status: done only when OK closed
// the dialog and no message box was shown.
int Report(const EffectOutcome& outcome, const HostOptions& host, bool printMessages = true);
// Report, and after the messages the host's notes on what they mean here
// (said even with -q, as the messages are).
int Told(const EffectOutcome& outcome, const CommandLine& line, const FieldOptions& fields);

// The placement with the picture's own transparent colour.
HostPlacement PlacementOf(const CommandLine& line, const HostPicture& picture);

// The input image that `out` names too (the same file, also through links), or "".
std::string InputNamedBy(const std::string& out, const std::vector<std::string>& images);

// What the call stored, as its last action reported it.
std::optional<AnimationState> Stored(const EffectOutcome& outcome);
