// The menu source reader on any bytes: section 3 always has as many records as its own counts
// say, at most 15 menus of at most 20 entries, and no terminator inside a record.
#include <cstdint>
#include <cstdlib>

#include "catalogue_format/catalogue_decoder.h"
#include "catalogue_build/build_report.h"
#include "catalogue_build/control_file_warnings.h"
#include "catalogue_build/menu_section.h"
#include "catalogue_build/text_conversion.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  FileCount = 3;
  FileTable[1] = {"INFO", "001", " 1"};
  FileTable[2] = {"A", "002", " 1"};
  FileTable[3] = {"TOOLS", "003", " 1"};
  // The warnings of one run only: kept over all runs, they would grow without end.
  ControlFileWarnings.clear();
  ResetBuildReport();
  WriteFuzzFile("VELKORA.MEN", data, size);
  std::string file;
  WriteMenuSection(file);
  std::string rest;
  auto records = SplitRecords(file, &rest);
  if (!rest.empty() || records.size() < 2 || records[0].size() != 1) std::abort();
  int menus = static_cast<unsigned char>(records[0][0]);
  if (menus > kMaxMenus) std::abort();
  std::size_t next = 2;
  for (int m = 0; m < menus; ++m) {
    if (next + 1 >= records.size() || records[next].size() != 1) std::abort();
    int entries = static_cast<unsigned char>(records[next][0]);
    if (entries > kMaxMenuEntries) std::abort();
    next += 2 + static_cast<std::size_t>(entries) + 1;
  }
  if (next != records.size()) std::abort();
  return 0;
}
