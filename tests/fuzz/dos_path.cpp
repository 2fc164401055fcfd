// The DOS path resolver: no path, however formed, leads outside its drive's folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto folder = std::filesystem::weakly_canonical(FuzzFolder());
  std::string path(reinterpret_cast<const char*>(data), size);
  auto split = SplitDosPath(path);
  if (split && split->drive == 'C') {
    if (auto host = DosHostPath(path)) {
      auto real = std::filesystem::weakly_canonical(*host);
      auto relative = real.lexically_relative(folder).string();
      if (relative.empty() || relative.rfind("..", 0) == 0) std::abort();
    }
  }
  return 0;
}
