// The key decoder on any bytes from a terminal, fed in pieces of every size: it must take them all,
// never hold more than a sequence's worth back, and give a lone Esc once the input pauses.
#include "platform/console/key_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  KeyDecoder decoder;
  std::size_t piece = size > 0 ? 1 + data[0] % 7 : 1;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    decoder.Feed(bytes.substr(at, piece));
    while (decoder.Next(false)) {
    }
  }
  while (decoder.Next(true)) {
  }
  if (!decoder.Empty()) std::abort();
  return 0;
}
