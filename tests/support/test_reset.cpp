#include "test_reset.h"

#include "catalogue_build/control_file.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/text_conversion.h"
#include "platform/command/catalogue_viewer.h"
#include "platform/media/drive_setup.h"
#include "platform/console/keyboard.h"
#include "platform/host/settings.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "program/exit_sequence.h"
#include "ui/screen.h"

void ResetSystemForTests() {
  ClearParameters();
  KeyResult.clear();
  AnswerKey.clear();
  ProgramEnded = false;
  ProgramExitStatus = 0;
  for (auto& row : FileTable) row.fill({});
  FileCount = 0;
  LabelPrefix.clear();
  DiskNumber = 1;
  DiskMap.clear();
  SetCatalogueViewerFolders(
      std::vector<std::filesystem::path>{});  // no viewer unless a test sets one
}

void StartSystemIn(const std::filesystem::path& folder) {
  ResetVideo();
  ClearTypeAhead();
  ResetSystemForTests();
  ProgramFolder() = folder;
  PlatformIni() = ParsePlatformSettings("", folder);
  SetUpDrives(folder, PlatformIni());
  ProgramDir = "C:\\";
  Currency = "DM";
}
