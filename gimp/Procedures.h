// The two procedures that the bridge registers in GIMP, one for each plug-in,
// and how their parameters become the dialog's fields.
#pragma once

#include <libgimp/gimp.h>

#include <string>
#include <vector>

#include "host/call/FieldScript.h"

struct BridgeProcedure {
  const char* name;        // the procedure's name in GIMP's database
  const char* pluginFile;  // the plug-in it stands for, beside the bridge
  bool still;              // Add Still (dialog 100), else Add Motion (dialog 200)
};

extern const BridgeProcedure kStillProcedure;
extern const BridgeProcedure kMotionProcedure;

// The procedure of `name`, null when the bridge has none of that name.
const BridgeProcedure* FindProcedure(const char* name);

// A text parameter that names a file (or carries names, as agif build's
// options do) in GLib's file-name encoding; a text that does not convert (not
// UTF-8, or a character the encoding lacks) is taken as the bytes it is.
std::string FileNameOf(const char* text);

// The parameters after run mode, image and drawable: the dialog's fields.
std::vector<GimpParamDef> FieldParams(const BridgeProcedure& procedure);
constexpr int kFirstFieldParam = 3;

// The fields that a non-interactive call gives: an empty text and a number
// below 0 leave the field as the dialog shows it. Returns false with `error`
// set when a parameter has the wrong type or value.
bool FieldsFromParams(const BridgeProcedure& procedure, int nparams, const GimpParam* params, FieldOptions& fields,
                      std::string& error);
