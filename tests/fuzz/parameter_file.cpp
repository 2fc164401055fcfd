// The parameter file reader and writer on any bytes: the saved file always has 191 CR LF lines.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  WriteFuzzFile("VA004D17.DAT", data, size);
  ClearParameters();
  LoadParameters();
  SaveParameters();
  auto saved = DosReadFile("C:\\VA004D17.DAT");
  if (!saved) std::abort();
  std::size_t lineEnds = 0;
  for (std::size_t i = 0; i + 1 < saved->size(); ++i)
    if ((*saved)[i] == '\r' && (*saved)[i + 1] == '\n') ++lineEnds;
  if (lineEnds < 191) std::abort();
  return 0;
}
