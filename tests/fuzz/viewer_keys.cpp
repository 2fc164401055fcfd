// The viewer on the built demo catalogue with any keys: bar, menus, reader, search, help, print
// and the order form. No crash, no hang; a print goes to LPT1.PRN in the program folder.
#include <cstdint>
#include <cstdlib>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "fuzz_keys.h"
#include "fuzz_session.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptedKeys none;
  FuzzSession session(&none);
  LoadParameters();
  if (!ConvertTextFiles() || !WriteControlFile()) std::abort();
  ScriptedKeys keys = FuzzKeys(data, size, 600);
  InstallKeySource(&keys);
  try {
    RunViewer('C');
  } catch (const ScriptEnded&) {
  }
  return 0;
}
