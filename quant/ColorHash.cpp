#include "quant/ColorHash.h"

void ClearColorHash(ColorHashTable& table) {
  table.heads.fill(-1);
  table.nodes.clear();
}

int32_t InsertColorNode(ColorHashTable& table, int bucket, uint32_t color, int32_t value) {
  int32_t n = int32_t(table.nodes.size());
  table.nodes.push_back(ColorHashNode{color, value, table.heads[bucket]});
  table.heads[bucket] = n;
  return n;
}
