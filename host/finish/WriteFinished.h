// The finished GIF's bytes: the records' screen, blocks and timing, with the
// tables and images the table choice made.
#pragma once

#include <cstdint>
#include <vector>

#include "host/finish/GifRecords.h"
#include "host/finish/TableChoice.h"

std::vector<uint8_t> WriteFinished(const GifRecords& records, const TableChoice& choice);
