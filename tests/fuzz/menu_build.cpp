// Any menu source through the whole build: the demo's texts converted, the control file written
// with VELKORA.MEN from the input, then read back by the viewer, which walks its menus and opens
// their entries. The viewer must take every control file the build writes.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "catalogue_build/build_report.h"
#include "catalogue_build/control_file.h"
#include "catalogue_build/control_file_warnings.h"
#include "catalogue_build/text_conversion.h"
#include "fuzz_session.h"
#include "platform/dos/dos.h"
#include "viewer/catalogue_model.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace keys;
  ScriptedKeys walk({kEnter,           kEnter,          Extended(kDown),  kEnter,  Extended(kEnd),
                     kEscape,          kEscape,         Extended(kRight), kEnter,  Extended(kDown),
                     Extended(kDown),  kEnter,          kEscape,          kEscape, Extended(kRight),
                     Extended(kRight), kEnter,          Extended(kUp),    kEnter,  kEscape,
                     kEscape,          Extended(kLeft), kEnter,           kEnter,  kEscape});
  FuzzSession session(&walk);
  {
    std::ofstream out(session.Folder() / "VELKORA.MEN", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ControlFileWarnings.clear();
  ResetBuildReport();
  LoadParameters();
  if (!ConvertTextFiles() || !WriteControlFile()) std::abort();
  auto bytes = DosReadFile("C:\\VELKORA.ASS");
  if (!bytes) std::abort();
  Catalogue catalogue;
  if (!ReadControlFile(*bytes, catalogue).empty()) std::abort();
  try {
    RunViewer('C');
  } catch (const ScriptEnded&) {
  }
  return 0;
}
