#include "test_reset.h"

#include "catalogue_build/control_file.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/text_conversion.h"
#include "platform/catalogue_viewer.h"
#include "platform/drive_setup.h"
#include "platform/keyboard.h"
#include "platform/settings.h"
#include "platform/video.h"
#include "shell/parameters.h"
#include "shell/exit_sequence.h"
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
