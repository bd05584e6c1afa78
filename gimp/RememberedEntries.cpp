/*
 * Carries a dialog's field values from one call to the next. A closed dialog's view becomes a list
 * of script steps, which is packed into bytes and stored in GIMP under the procedure's name; the
 * next call unpacks the list and replays it. Bytes that do not decode in full count as nothing
 * remembered. A separate check reads the animation's state file to tell whether one frame is
 * stored.
 */
#include "gimp/RememberedEntries.h"

#include <libgimp/gimp.h>

#include <algorithm>
#include <cstdio>

#include "gimp/StateFolder.h"
#include "host/call/DialogControls.h"

namespace {

constexpr uint8_t kMagic[4] = {'A', 'G', 'R', '1'};

// Lowest byte first, whatever the machine's own order: 0x0102 is stored as 02 01 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The subtraction needs at to be no greater than in.size(); at moves only on success, which keeps
// that true.
bool Get32(const std::vector<uint8_t>& in, size_t& at, uint32_t& v) {
  if (in.size() - at < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(in[at + size_t(i)]) << (8 * i);
  at += 4;
  return true;
}

// The state file's count of stored frames sits at this offset of its header.
constexpr long kHeaderFramesStored = 532;

}  // namespace

std::vector<PmScriptAction> EntriesOfView(const PmDialogView& view) {
  std::vector<PmScriptAction> entries;
  for (const PmControlView& c : view.controls) {
    if (view.templateId == 200 && (c.id == kMotionX || c.id == kMotionY)) continue;
    switch (c.kind) {
      case PM_ENTRYFIELD:
      case PM_MLE:
      case PM_SPINBUTTON:
        entries.push_back(PmScriptAction{PM_TYPE, c.id, c.text, 0});
        break;
      case PM_CHECKBOX:
        entries.push_back(PmScriptAction{PM_CHECK, c.id, "", c.checked ? 1 : 0});
        break;
      case PM_RADIOBUTTON:
        // An unchecked button gets no step, since a click would select it.
        if (c.checked) entries.push_back(PmScriptAction{PM_CLICK, c.id, "", 0});
        break;
      default:
        break;
    }
  }
  return entries;
}

void DropMotionColorLimit(std::vector<PmScriptAction>& entries) {
  std::vector<PmScriptAction> kept;
  for (const PmScriptAction& a : entries)
    if (a.id != kMotionMaxColors) kept.push_back(a);
  entries.swap(kept);
}

// The mark and the count take 8 bytes, then each entry takes 16 plus its text: one entry with the
// text "12" makes 8 + 16 + 2 = 26 bytes.
std::vector<uint8_t> EncodeEntries(const std::vector<PmScriptAction>& entries) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  Put32(out, uint32_t(entries.size()));
  for (const PmScriptAction& a : entries) {
    Put32(out, uint32_t(a.kind));
    Put32(out, a.id);
    Put32(out, uint32_t(a.value));
    Put32(out, uint32_t(a.text.size()));
    out.insert(out.end(), a.text.begin(), a.text.end());
  }
  return out;
}

// On failure, entries may still hold those decoded so far, so the caller clears them. A count
// larger than the data fails at the first entry that cannot be read in full.
bool DecodeEntries(const std::vector<uint8_t>& bytes, std::vector<PmScriptAction>& entries) {
  entries.clear();
  if (bytes.size() < 8 || !std::equal(kMagic, kMagic + 4, bytes.begin())) return false;
  size_t at = 4;
  uint32_t count = 0;
  if (!Get32(bytes, at, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t kind = 0, id = 0, value = 0, length = 0;
    if (!Get32(bytes, at, kind) || !Get32(bytes, at, id) || !Get32(bytes, at, value) || !Get32(bytes, at, length))
      return false;
    // The id must fit the USHORT it is cast to below, and the length is compared with what remains
    // before the text is copied.
    if (kind > PM_CLOSE || id > 0xffff || bytes.size() - at < length) return false;
    std::string text(bytes.begin() + long(at), bytes.begin() + long(at + length));
    at += length;
    entries.push_back(PmScriptAction{PmScriptKind(kind), USHORT(id), text, int32_t(value)});
  }
  // Bytes left over after the last entry also make the record invalid.
  return at == bytes.size();
}

std::vector<PmScriptAction> LoadEntries(const char* procedure) {
  std::vector<PmScriptAction> entries;
  const gint size = gimp_get_data_size(procedure);
  if (size <= 0) return entries;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  gimp_get_data(procedure, bytes.data());
  if (!DecodeEntries(bytes, entries)) entries.clear();
  return entries;
}

void StoreEntries(const char* procedure, const std::vector<PmScriptAction>& entries) {
  std::vector<uint8_t> bytes = EncodeEntries(entries);
  gimp_set_data(procedure, bytes.data(), guint32(bytes.size()));
}

// A missing or short file gives false, so the remembered colour limit is then kept.
bool OnlyFirstFrameStored() {
  std::FILE* file = std::fopen(StateFilePath().c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t b[4] = {0, 0, 0, 0};
  bool read = std::fseek(file, kHeaderFramesStored, SEEK_SET) == 0 && std::fread(b, 1, 4, file) == 4;
  std::fclose(file);
  return read && (b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24)) == 1;
}
