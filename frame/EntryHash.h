// Colour -> colour table entry for the reduction of a cell, so finding a
// colour costs the same however full the table is.
#pragma once

#include <array>
#include <cstdint>

// Entries are distinct colours, so each key maps to one entry. Keys are
// 24-bit colours (or pixel words with one byte masked off): never kEmpty.
struct EntryHash {
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr int kBits = 12;  // 4096 slots for at most 255 colours: probes rarely collide
  std::array<uint32_t, 1u << kBits> keys;
  std::array<uint8_t, 1u << kBits> entries{};

  EntryHash() { keys.fill(kEmpty); }

  static uint32_t Slot(uint32_t key) { return (key * 2654435761u) >> (32 - kBits); }

  int Find(uint32_t key) const {
    for (uint32_t s = Slot(key);; s = (s + 1) & (keys.size() - 1)) {
      if (keys[s] == key) return entries[s];
      if (keys[s] == kEmpty) return -1;
    }
  }

  void Insert(uint32_t key, int entry) {
    uint32_t s = Slot(key);
    while (keys[s] != kEmpty) s = (s + 1) & (keys.size() - 1);
    keys[s] = key;
    entries[s] = static_cast<uint8_t>(entry);
  }
};
