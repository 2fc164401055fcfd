// The decoder behind velkora-dump on any bytes, as a control file and as a KAT file.
#include <cstdint>
#include <string_view>

#include "catalogue_format/catalogue_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DescribeControlFile(bytes);
  DescribeKatFile(bytes);
  return 0;
}
