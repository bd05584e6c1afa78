// The two procedures that hand agif build frames GIMP read: Animated GIF
// from Layers (every layer of the image a frame, bottom first, the names'
// tags read as GIMP's own GIF export reads them) and, for
// tools/gimp-build.sh, agif build on images GIMP opened.
#pragma once

#include <libgimp/gimp.h>

#include <string>

constexpr const char* kBuildImagesProcedure = "plug-in-agif-build";

// What a call of either ended with: GIMP's status, and the text for a
// failure (empty for a cancel or success).
struct LayerCallEnd {
  GimpPDBStatusType status = GIMP_PDB_SUCCESS;
  std::string error;
};

void QueryLayerProcedures();
// True when `name` is one of them.
bool IsLayerProcedure(const char* name);
LayerCallEnd RunLayerProcedure(const char* name, gint nparams, const GimpParam* param);
