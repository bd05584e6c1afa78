/*
 * Keeps chains as node indices in one vector, so growth of the vector leaves the links valid; -1
 * ends a chain.
 */
#include "quant/ColorHash.h"

void ClearColorHash(ColorHashTable& table) {
  table.heads.fill(-1);
  table.nodes.clear();
}

int32_t InsertColorNode(ColorHashTable& table, uint8_t c0, uint8_t c1, uint8_t c2, int32_t value) {
  const int bucket = HashColor(c0, c1, c2);
  const int32_t n = int32_t(table.nodes.size());
  table.nodes.push_back(ColorHashNode{{c0, c1, c2}, value, table.heads[size_t(bucket)]});
  table.heads[size_t(bucket)] = n;
  return n;
}
