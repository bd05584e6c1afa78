#include "gimp/Procedures.h"

#include <cstring>

const BridgeProcedure kStillProcedure = {"plug-in-agif-add-still", "agstill.so", true};
const BridgeProcedure kMotionProcedure = {"plug-in-agif-add-motion", "agmotion.so", false};

namespace {

// A name is a text that names a file: GIMP's texts are UTF-8, and the
// plug-in opens the name in GLib's file-name encoding (G_FILENAME_ENCODING),
// which is the same bytes unless that setting names another.
enum FieldKind { FIELD_TEXT, FIELD_NAME, FIELD_BOX, FIELD_DISPOSE };

struct FieldParam {
  const char* name;
  FieldKind kind;
  const char* description;
  std::optional<std::string> FieldOptions::*text;
  std::optional<bool> FieldOptions::*box;
};

const FieldParam kStillFields[] = {
    {"file", FIELD_NAME, "GIF file name", &FieldOptions::file, nullptr},
    {"frames", FIELD_TEXT, "Number of frames, 2..99", &FieldOptions::frames, nullptr},
    {"cycle", FIELD_BOX, "Cycle: 1 on, 0 off", nullptr, &FieldOptions::cycle},
    {"loops", FIELD_TEXT, "Number of loops, -1 for ever", &FieldOptions::loops, nullptr},
    {"delay", FIELD_TEXT, "Delay in milliseconds", &FieldOptions::delay, nullptr},
    {"palette", FIELD_NAME, "Palette name", &FieldOptions::palette, nullptr},
    {"transparent-index", FIELD_TEXT, "Transparent index", &FieldOptions::transparentIndex, nullptr},
    {"remap", FIELD_BOX, "Remap: 1 on, 0 off", nullptr, &FieldOptions::remap},
    {"skip-similar-locals", FIELD_BOX, "Skip similar locals: 1 on, 0 off", nullptr,
     &FieldOptions::skipSimilarLocals},
    {"max-colors", FIELD_TEXT, "Max colors", &FieldOptions::maxColors, nullptr},
    {"size-w", FIELD_TEXT, "Size limit, width", &FieldOptions::sizeW, nullptr},
    {"size-h", FIELD_TEXT, "Size limit, height", &FieldOptions::sizeH, nullptr},
    {"cell-comment", FIELD_TEXT, "Comment of frame 1", &FieldOptions::cellComment, nullptr},
    {"gif-comment", FIELD_TEXT, "Comment of the GIF", &FieldOptions::gifComment, nullptr},
};

const FieldParam kMotionFields[] = {
    {"x", FIELD_TEXT, "Cell position from the left of frame 1", &FieldOptions::x, nullptr},
    {"y", FIELD_TEXT, "Cell position from the top of frame 1", &FieldOptions::y, nullptr},
    {"auto-crop", FIELD_BOX, "Auto-Crop: 1 on, 0 off", nullptr, &FieldOptions::autoCrop},
    {"expand", FIELD_BOX, "Expand & Store: 1 on, 0 off", nullptr, &FieldOptions::expand},
    {"delay", FIELD_TEXT, "Delay in milliseconds", &FieldOptions::delay, nullptr},
    {"max-colors", FIELD_TEXT, "Max colors", &FieldOptions::maxColors, nullptr},
    {"dispose", FIELD_DISPOSE, "Disposal: 0 unspecified, 1 none, 2 background, 3 previous", nullptr, nullptr},
    {"comment", FIELD_TEXT, "Comment of the frame", &FieldOptions::comment, nullptr},
};

// A text that does not convert (not UTF-8, or a character the encoding
// lacks) is taken as the bytes it is.
std::string FileNameOf(const char* text) {
  gsize length = 0;
  gchar* bytes = g_filename_from_utf8(text, -1, nullptr, &length, nullptr);
  if (bytes == nullptr) return text;
  std::string name(bytes, length);
  g_free(bytes);
  return name;
}

const char* const kDisposeNames[] = {"unspecified", "none", "background", "previous"};

template <size_t N>
std::vector<GimpParamDef> Defs(const FieldParam (&fields)[N]) {
  std::vector<GimpParamDef> defs;
  for (const FieldParam& f : fields) {
    const bool text = f.kind == FIELD_TEXT || f.kind == FIELD_NAME;
    defs.push_back(GimpParamDef{text ? GIMP_PDB_STRING : GIMP_PDB_INT32, const_cast<gchar*>(f.name),
                                const_cast<gchar*>(f.description)});
  }
  return defs;
}

template <size_t N>
bool Read(const FieldParam (&fields)[N], int nparams, const GimpParam* params, FieldOptions& out,
          std::string& error) {
  if (nparams != int(kFirstFieldParam + N)) {
    error = "expected " + std::to_string(kFirstFieldParam + N) + " parameters, got " + std::to_string(nparams);
    return false;
  }
  for (size_t i = 0; i < N; ++i) {
    const FieldParam& f = fields[i];
    const GimpParam& p = params[kFirstFieldParam + i];
    if (f.kind == FIELD_TEXT || f.kind == FIELD_NAME) {
      if (p.type != GIMP_PDB_STRING) {
        error = std::string("parameter ") + f.name + " must be a string";
        return false;
      }
      if (p.data.d_string != nullptr && p.data.d_string[0] != '\0')
        out.*(f.text) = f.kind == FIELD_NAME ? FileNameOf(p.data.d_string) : std::string(p.data.d_string);
      continue;
    }
    if (p.type != GIMP_PDB_INT32) {
      error = std::string("parameter ") + f.name + " must be an integer";
      return false;
    }
    const gint32 v = p.data.d_int32;
    if (v < 0) continue;
    if (f.kind == FIELD_BOX) {
      if (v > 1) {
        error = std::string("parameter ") + f.name + " must be 0 or 1 (or -1 to leave it)";
        return false;
      }
      out.*(f.box) = v == 1;
    } else {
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

std::vector<GimpParamDef> FieldParams(const BridgeProcedure& procedure) {
  return procedure.still ? Defs(kStillFields) : Defs(kMotionFields);
}

bool FieldsFromParams(const BridgeProcedure& procedure, int nparams, const GimpParam* params, FieldOptions& fields,
                      std::string& error) {
  return procedure.still ? Read(kStillFields, nparams, params, fields, error)
                         : Read(kMotionFields, nparams, params, fields, error);
}
