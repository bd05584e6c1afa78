/*
 * Describes the bridge's procedures to GIMP and turns the parameters of a call into dialog field
 * values. One ordered list of fields, picked by the procedure's still flag, serves both the
 * definitions given to GIMP and the reading of a call, so a position means the same field on both
 * sides. Reading stops at the first bad parameter with an error text; blank texts and negative
 * numbers leave their field untouched.
 */
#include "gimp/Procedures.h"

#include <cstring>

#include "host/call/FieldTable.h"

const BridgeProcedure kStillProcedure = {"plug-in-agif-add-still", "agstill.so", true};
const BridgeProcedure kMotionProcedure = {"plug-in-agif-add-motion", "agmotion.so", false};

std::string FileNameOf(const char* text) {
  gsize length = 0;
  // No GError is asked for, so a failed conversion shows only as a null result. The bytes are
  // GLib's and are freed once copied.
  gchar* bytes = g_filename_from_utf8(text, -1, nullptr, &length, nullptr);
  if (bytes == nullptr) return text;
  std::string name(bytes, length);
  g_free(bytes);
  return name;
}

namespace {

// Each procedure's fields after run mode, image and drawable: Add Still's in
// its dialog's order, Add Motion's in its.
std::vector<const Field*> ParamsOf(const BridgeProcedure& procedure) {
  // Callers pass parameters by position, so reordering either list changes what existing scripts
  // mean.
  if (!procedure.still) return MotionFieldsInOrder();
  std::vector<const Field*> fields;
  for (const Field& f : kFields)
    if (f.stillControl != 0) fields.push_back(&f);
  return fields;
}

std::vector<GimpParamDef> Defs(const std::vector<const Field*>& fields) {
  std::vector<GimpParamDef> defs;
  for (const Field* f : fields) {
    const bool text = f->kind == FieldKind::kText || f->kind == FieldKind::kName;
    // The definitions borrow the name and help pointers from the field table, so those strings
    // must outlive the returned vector.
    defs.push_back(GimpParamDef{text ? GIMP_PDB_STRING : GIMP_PDB_INT32, const_cast<gchar*>(f->name),
                                const_cast<gchar*>(f->gimpHelp)});
  }
  return defs;
}

// A name is a text that names a file: GIMP's texts are UTF-8, and the plug-in
// opens the name in GLib's file-name encoding (G_FILENAME_ENCODING), which is
// the same bytes unless that setting names another.
bool Read(const std::vector<const Field*>& fields, int nparams, const GimpParam* params, FieldOptions& out,
          std::string& error) {
  const size_t n = fields.size();
  // The count must match exactly, because the loop below indexes params without further checks: 9
  // fields need 3 + 9 = 12 parameters.
  if (nparams != int(kFirstFieldParam + n)) {
    error = "expected " + std::to_string(kFirstFieldParam + n) + " parameters, got " + std::to_string(nparams);
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    const Field& f = *fields[i];
    const GimpParam& p = params[kFirstFieldParam + i];
    if (f.kind == FieldKind::kText || f.kind == FieldKind::kName) {
      if (p.type != GIMP_PDB_STRING) {
        error = std::string("parameter ") + f.name + " must be a string";
        return false;
      }
      if (p.data.d_string != nullptr && p.data.d_string[0] != '\0')
        out.*(f.text) = f.kind == FieldKind::kName ? FileNameOf(p.data.d_string) : std::string(p.data.d_string);
      continue;
    }
    if (p.type != GIMP_PDB_INT32) {
      error = std::string("parameter ") + f.name + " must be an integer";
      return false;
    }
    const gint32 v = p.data.d_int32;
    // This comes before the range checks, so -7 leaves the field just as -1 does.
    if (v < 0) continue;
    if (f.kind == FieldKind::kBox) {
      if (v > 1) {
        error = std::string("parameter ") + f.name + " must be 0 or 1 (or -1 to leave it)";
        return false;
      }
      out.*(f.box) = v == 1;
    } else {
      // Whatever is not a text, name or box lands here and is written to dispose, so a new numeric
      // kind needs its own branch. The bound also keeps v inside kDisposeNames.
      if (v > 3) {
        error = "parameter dispose must be 0 to 3 (or -1 to leave it)";
        return false;
      }
      out.dispose = std::string(kDisposeNames[v]);
    }
  }
  return true;
}

}  // namespace

const BridgeProcedure* FindProcedure(const char* name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, kStillProcedure.name) == 0) return &kStillProcedure;
  if (std::strcmp(name, kMotionProcedure.name) == 0) return &kMotionProcedure;
  return nullptr;
}

std::vector<GimpParamDef> FieldParams(const BridgeProcedure& procedure) { return Defs(ParamsOf(procedure)); }

bool FieldsFromParams(const BridgeProcedure& procedure, int nparams, const GimpParam* params, FieldOptions& fields,
                      std::string& error) {
  return Read(ParamsOf(procedure), nparams, params, fields, error);
}
