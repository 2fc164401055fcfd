// The whole set-up program on the demo catalogue with any keys: every screen, the build, the
// diskettes and the exit. Bytes before a first FF FF FF are the parameter file instead of the
// demo's, so that every screen also meets values of any length and bytes. No crash, no hang; the
// run ends when the keys are used up or through the exit sequence.
#include <cstdint>
#include <fstream>
#include <string_view>

#include "fuzz_keys.h"
#include "fuzz_session.h"
#include "program/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t split = bytes.find("\xFF\xFF\xFF");
  std::size_t keysFrom = split == std::string_view::npos ? 0 : split + 3;
  ScriptedKeys keys = FuzzKeys(data + keysFrom, size - keysFrom, 600);
  FuzzSession session(&keys);
  if (split != std::string_view::npos)
    std::ofstream(session.Folder() / "VA004D17.DAT", std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(split));
  try {
    RunProgram();
  } catch (const ScriptEnded&) {
  }
  return 0;
}
