#include "host/finish/FinishGif.h"

#include "host/finish/ReadGifRecords.h"
#include "host/finish/TableChoice.h"
#include "host/finish/WriteFinished.h"

bool FinishGif(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, const FinishOptions& /*options*/,
               std::string& error) {
  GifRecords records;
  std::string readError;
  switch (ReadGifRecords(in, records, readError)) {
    case GifReadResult::Unreadable:
      error = "The GIF could not be read: " + readError;
      return false;
    case GifReadResult::Kept:
      out = in;
      return true;
    case GifReadResult::Read:
      break;
  }
  std::vector<uint8_t> finished = WriteFinished(records, ChooseTables(records));
  // Never larger than what came in.
  if (finished.size() < in.size())
    out = std::move(finished);
  else
    out = in;
  return true;
}
