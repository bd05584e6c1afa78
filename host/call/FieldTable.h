// The dialogs' fields, each written once: the control it is typed into in
// each dialog, its command-line option, the most characters the plug-in takes
// from it, its GIMP parameter and its help. The command line, the typing into
// the dialogs, the length refusals, the GIMP procedures' parameters and the
// build plan are all made from this table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/call/FieldOptions.h"

enum class FieldKind {
  kText,     // typed as given
  kName,     // a text that names a file (GIMP converts it to a file name)
  kBox,      // a check box: on or off
  kDispose,  // Add Motion's four disposal buttons: one of kDisposeNames
};

struct Field {
  const char* name;       // the GIMP parameter's and the build plan's name
  const char* option;     // the command line's names, as CLI11 takes them ("-o,--file")
  const char* offOption;  // a box's switch for off ("--no-cycle"), or null
  FieldKind kind;
  unsigned stillControl;   // its control in dialog 100, or 0
  unsigned motionControl;  // its control in dialog 200, or 0 (the disposal has four)
  int motionPlace;         // its place among dialog 200's fields, 1.., or 0
  size_t most;             // the most characters the plug-in takes from it (texts)
  bool typedByBuild;       // false: `build` sets it itself (the frame count)
  const char* valueName;   // in the help: NAME, N, MS, ...
  const char* help;        // the command line's help
  const char* gimpHelp;    // the GIMP parameter's description
  std::optional<std::string> FieldOptions::*text;
  std::optional<bool> FieldOptions::*box;
};

// In dialog 100's order, then the fields of dialog 200 alone.
constexpr size_t kFieldCount = 20;
extern const Field kFields[kFieldCount];

// unspecified, none, background, previous: disposal 0..3.
extern const char* const kDisposeNames[4];

// The field typed into `control`, or null.
const Field* FieldOfControl(unsigned control);
// Dialog 200's fields in its order (GIMP's parameters, the typing).
std::vector<const Field*> MotionFieldsInOrder();
// The long option ("--file") of a field.
std::string LongOption(const Field& field);
