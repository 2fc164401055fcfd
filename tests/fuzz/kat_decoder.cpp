// The KAT reader on any bytes: records and the bytes after the last terminator give back the
// input exactly, decoding never fails, and a decoded text that a KAT record can hold is coded
// again into a well-formed record that reads back to it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalogue_format/catalogue_decoder.h"
#include "catalogue_build/kat_record.h"
#include "catalogue_format/run_length.h"
#include "kat_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)DescribeKatFile(bytes);
  std::string rest;
  auto records = SplitRecords(bytes, &rest);
  std::string joined;
  for (const auto& record : records) {
    if (record.find('\xff') != std::string::npos) std::abort();
    joined += record + '\xff';
  }
  if (joined + rest != bytes) std::abort();
  for (const auto& record : records) {
    std::string text = ExpandRuns(record);
    if (text.size() > 85 * record.size()) std::abort();
    if (auto strict = ReadKatRecord(record); strict && *strict != text) std::abort();
    if (CleanedLine(text) != text) continue;  // not a text that a record can hold
    std::string again = KatRecord(text);
    auto read = ReadKatRecord(std::string_view(again).substr(0, again.size() - 1));
    if (!read || *read != text) std::abort();
  }
  return 0;
}
