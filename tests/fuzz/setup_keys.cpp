// The whole set-up program on the demo catalogue with any keys: every screen, the build, the
// diskettes and the exit. No crash, no hang; the run ends when the keys are used up or through
// the exit sequence.
#include <cstdint>

#include "fuzz_keys.h"
#include "fuzz_session.h"
#include "shell/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptedKeys keys = FuzzKeys(data, size, 600);
  FuzzSession session(&keys);
  try {
    RunProgram();
  } catch (const ScriptEnded&) {
  }
  return 0;
}
