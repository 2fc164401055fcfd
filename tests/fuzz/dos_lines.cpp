// DOS line input on any bytes: lines never hold CR or Ctrl-Z, and a capped line stays capped.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  WriteFuzzFile("LINES.TXT", data, size);
  DosTextReader reader;
  if (!reader.Open("C:\\LINES.TXT")) std::abort();
  std::string line;
  std::size_t cap = size > 0 ? data[0] % 100 : 10;
  while (!reader.AtEnd() && reader.ReadLine(line, cap)) {
    if (line.size() > cap) std::abort();
    for (char c : line)
      if (c == '\r' || c == '\x1a') std::abort();
  }
  return 0;
}
