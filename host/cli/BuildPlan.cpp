/*
 * Turns a checked build command line into a plan file: the whole plan is collected in one string
 * and written in a single call at the end. CheckBuildLine comes first because it fills the image
 * list and the mode that the later steps read. Each refusal before the write returns with the plan
 * file untouched.
 */
#include "host/cli/BuildPlan.h"

#include <cstdio>

#include "host/call/FieldTable.h"
#include "host/readers/ImageFile.h"

namespace {

void Entry(std::string& plan, const std::string& name, const std::string& value) {
  plan += name + "=" + value;
  // Appended as a char, since appending the literal "\0" as a C string would add nothing.
  plan += '\0';
}

}  // namespace

int WriteBuildPlan(const CommandLine& line, const std::string& planFile) {
  std::vector<std::string> images;
  BuildMode mode;
  const int refused = CheckBuildLine(line, images, mode);
  if (refused != kExitDone) return refused;
  // The images are GIMP's to read; only one that cannot be opened at all is
  // refused here, as build refuses it.
  for (const std::string& path : images) {
    std::string error;
    std::FILE* file = OpenImageFile(path, error);
    if (file == nullptr) {
      std::fprintf(stderr, "agif: %s\n", error.c_str());
      return kExitUsage;
    }
    std::fclose(file);
  }

  std::string plan;
  for (const Field& field : kFields) {
    if (field.text != nullptr && line.fields.*(field.text)) Entry(plan, field.name, *(line.fields.*(field.text)));
    if (field.box != nullptr && line.fields.*(field.box)) Entry(plan, field.name, *(line.fields.*(field.box)) ? "1" : "0");
  }
  // The procedures' parameters after run mode, image and drawable, in order:
  // NAME:KIND, KIND text, name, box or dispose.
  static const char* const kKinds[] = {"text", "name", "box", "dispose"};
  // kKinds is indexed by the FieldKind value, so its order must stay that of the enum.
  for (const Field& field : kFields)
    if (field.stillControl != 0) Entry(plan, "still-param", std::string(field.name) + ":" + kKinds[int(field.kind)]);
  for (const Field* field : MotionFieldsInOrder())
    Entry(plan, "motion-param", std::string(field->name) + ":" + kKinds[int(field->kind)]);
  if (line.host.verbose) Entry(plan, "verbose", "1");
  Entry(plan, "maker", mode.maker ? "1" : "0");
  if (!line.host.quiet && !mode.note.empty()) Entry(plan, "note", "agif: " + mode.note);
  for (const std::string& option : line.optionsGiven) Entry(plan, "option", option);
  for (const std::string& path : images) Entry(plan, "image", path);

  std::FILE* out = std::fopen(planFile.c_str(), "wb");
  const bool written = out != nullptr && std::fwrite(plan.data(), 1, plan.size(), out) == plan.size();
  // fclose stands first in the test so that an open file is closed even after a short write; its
  // result counts too, because buffered bytes may fail to reach the disk only then.
  if ((out != nullptr && std::fclose(out) != 0) || !written) {
    std::fprintf(stderr, "agif: the plan cannot be written to %s\n", planFile.c_str());
    return kExitRefused;
  }
  return kExitDone;
}
