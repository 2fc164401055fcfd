/*
 * Encodes each line with KatRecord and joins the records without separators.
 */
#include "kat_bytes.h"

#include "catalogue_build/kat_record.h"

std::string KatBytesOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += KatRecord(line);
  return bytes;
}
