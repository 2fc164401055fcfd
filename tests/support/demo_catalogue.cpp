/*
 * Fills a session's folder with the demo catalogue and runs the build on it: parameters are loaded
 * first, then the texts converted, then the control file written, and for the two-diskette case
 * the diskettes created. A failed ASSERT leaves only the helper it stands in, so the calling test
 * goes on.
 */
#include "demo_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue_build/control_file.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/text_conversion.h"
#include "diskette_images.h"
#include "platform/media/drive_setup.h"
#include "platform/host/settings.h"
#include "session.h"
#include "parameter_set/parameters.h"

namespace fs = std::filesystem;

void CopyDemo(const fs::path& folder, std::string_view targetDrive,
              std::initializer_list<const char*> leaveOut) {
  for (const auto& entry : fs::directory_iterator(fs::path(VELKORA_SOURCE_DIR) / "demo")) {
    std::string name = entry.path().filename().string();
    if (name.front() == '.' || name == "README.md") continue;
    if (std::any_of(leaveOut.begin(), leaveOut.end(), [&](const char* n) { return name == n; }))
      continue;
    // Throws if the name already exists in folder, so files a test writes beforehand must not
    // share a demo file's name.
    fs::copy_file(entry.path(), folder / name);
  }
  fs::path parameterFile = folder / "VA004D17.DAT";
  if (targetDrive.empty() || !fs::exists(parameterFile)) return;
  std::string parameters;
  {
    std::ifstream in(parameterFile, std::ios::binary);
    parameters.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Only the first two bytes are exchanged, so targetDrive has to be a drive like "B:"; the rest
  // of the file stays byte for byte.
  ASSERT_EQ(parameters.substr(0, 2), "@:");
  std::ofstream(parameterFile, std::ios::binary) << targetDrive << parameters.substr(2);
}

void BuildDemo(const Session& session) {
  CopyDemo(session.Folder());
  LoadParameters();
  ASSERT_TRUE(ConvertTextFiles());
  ASSERT_TRUE(WriteControlFile());
}

void BuildDemoOnTwoDiskettes(Session& session, std::string_view menuRubric) {
  session.WriteFile("ARCHIV1.TXT", ArchiveText(1, 2600));
  session.WriteFile("ARCHIV2.TXT", ArchiveText(2, 2600));
  CopyDemo(session.Folder());
  // Must follow CopyDemo, since it extends the menu file copied there.
  session.WriteFile("VELKORA.MEN", session.ReadFile("VELKORA.MEN") + Cp(menuRubric));
  PlatformIni().drives['A'].formatKb = 360;
  SetUpDrives(session.Folder(), PlatformIni());
  LoadParameters();
  TargetDrive = "A:";
  ASSERT_TRUE(ConvertTextFiles());
  ASSERT_TRUE(WriteControlFile());
  session.Keys() = ScriptedKeys(std::vector<Key>(4, keys::kEnter));
  ASSERT_TRUE(CreateDiskettes());
  // The map holds the diskette number as a raw byte, 2 and not the character '2'; the last entry
  // has to be on the second diskette.
  ASSERT_EQ(static_cast<unsigned char>(DiskMap.back()), 2) << Show(DiskMap);
}
