/*
 * Turns a checked build command line into a plan file of name=value records, each ended by a zero
 * byte. The check and a trial opening of each image come first, and the plan is gathered in
 * memory, so a refused line or image leaves the plan file untouched. Two tables tie record names
 * to option fields.
 */
#include "host/BuildPlan.h"

#include <cstdio>

#include "host/ImageFile.h"

namespace {

struct TextEntry {
  const char* name;
  // A pointer to member: it yields a value only when applied to an object, here line.fields.
  std::optional<std::string> FieldOptions::*text;
};

const TextEntry kTexts[] = {
    {"file", &FieldOptions::file},
    {"loops", &FieldOptions::loops},
    {"delay", &FieldOptions::delay},
    {"palette", &FieldOptions::palette},
    {"transparent-index", &FieldOptions::transparentIndex},
    {"max-colors", &FieldOptions::maxColors},
    {"size-w", &FieldOptions::sizeW},
    {"size-h", &FieldOptions::sizeH},
    {"cell-comment", &FieldOptions::cellComment},
    {"gif-comment", &FieldOptions::gifComment},
    {"x", &FieldOptions::x},
    {"y", &FieldOptions::y},
    {"comment", &FieldOptions::comment},
    {"dispose", &FieldOptions::dispose},
};

struct BoxEntry {
  const char* name;
  std::optional<bool> FieldOptions::*box;
};

const BoxEntry kBoxes[] = {
    {"cycle", &FieldOptions::cycle},
    {"remap", &FieldOptions::remap},
    {"skip-similar-locals", &FieldOptions::skipSimilarLocals},
    {"auto-crop", &FieldOptions::autoCrop},
    {"expand", &FieldOptions::expand},
};

// The value goes in unescaped, as the zero byte marks its end: loops with 3 adds "loops=3" and a
// zero, 8 bytes.
void Entry(std::string& plan, const std::string& name, const std::string& value) {
  plan += name + "=" + value;
  plan += '\0';
}

}  // namespace

int WriteBuildPlan(const CommandLine& line, const std::string& planFile) {
  std::vector<std::string> images;
  const int refused = CheckBuildLine(line, images);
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
  for (const TextEntry& t : kTexts)
    if (line.fields.*(t.text)) Entry(plan, t.name, *(line.fields.*(t.text)));
  // An unset box gets no record, while one set to false is written as 0.
  for (const BoxEntry& b : kBoxes)
    if (line.fields.*(b.box)) Entry(plan, b.name, *(line.fields.*(b.box)) ? "1" : "0");
  if (line.host.verbose) Entry(plan, "verbose", "1");
  // Names repeat here, one record per element, in list order.
  for (const std::string& option : line.optionsGiven) Entry(plan, "option", option);
  for (const std::string& path : images) Entry(plan, "image", path);

  std::FILE* out = std::fopen(planFile.c_str(), "wb");
  const bool written = out != nullptr && std::fwrite(plan.data(), 1, plan.size(), out) == plan.size();
  // fclose stands first so that a short write still closes the file; it also flushes, so a late
  // disk error counts as failure.
  if ((out != nullptr && std::fclose(out) != 0) || !written) {
    std::fprintf(stderr, "agif: the plan cannot be written to %s\n", planFile.c_str());
    return kExitRefused;
  }
  return kExitDone;
}
