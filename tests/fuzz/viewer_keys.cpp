// The viewer on the built demo catalogue with any keys: bar, menus, reader, search, help, print
// and the order form. No crash, no hang. The viewer only reads the catalogue, so it is built once;
// a print goes to LPT1.PRN, removed after each input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "fuzz_keys.h"
#include "fuzz_session.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScriptedKeys keys;
  static FuzzSession* session = [] {
    auto* built = new FuzzSession(&keys);
    LoadParameters();
    if (!ConvertTextFiles() || !WriteControlFile()) std::abort();
    return built;
  }();
  keys = FuzzKeys(data, size, 600);
  ResetVideo();
  ClearTypeAhead();
  try {
    RunViewer('C');
  } catch (const ScriptEnded&) {
  }
  std::error_code error;
  std::filesystem::remove(session->Folder() / "LPT1.PRN", error);
  return 0;
}
