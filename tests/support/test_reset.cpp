/*
 * Brings the program's global state to a known start for a test. The reset calls the subsystems in
 * turn; the start in a folder clears the console, runs that reset, and only then sets the folder,
 * the platform settings, the drives and two parameters, so that the reset cannot overwrite them.
 */
#include "test_reset.h"

#include "catalogue_build/build_report.h"
#include "catalogue_build/control_file.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/fixed_sections.h"
#include "catalogue_build/menu_section.h"
#include "catalogue_build/text_conversion.h"
#include "platform/command/catalogue_viewer.h"
#include "platform/media/drive_setup.h"
#include "platform/console/keyboard.h"
#include "platform/host/settings.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "program/exit_sequence.h"
#include "ui/fields.h"
#include "ui/screen.h"
#include "viewer/viewer_state.h"
#include "web/web_export.h"

// Each subsystem puts its own globals back, beside them; nothing is reset here by hand.
void ResetSystemForTests() {
  ClearParameters();
  ResetScreenKeys();
  ResetFieldRules();
  ResetExitSequence();
  ResetConversionTables();
  ResetControlFileTables();
  ResetControlFileWarnings();
  ResetFixedSections();
  ResetMenuSection();
  ResetDiskettePhase();
  ResetBuildReport();
  ResetViewer();
  ResetWebExport();
  SetCatalogueViewerFolders(
      std::vector<std::filesystem::path>{});  // no viewer unless a test sets one
}

void StartSystemIn(const std::filesystem::path& folder) {
  ResetVideo();
  ClearTypeAhead();
  ResetSystemForTests();
  ProgramFolder() = folder;
  // The drives are set up from these settings, so they are parsed and stored first; both steps
  // take the same folder.
  PlatformIni() = ParsePlatformSettings("", folder);
  SetUpDrives(folder, PlatformIni());
  ProgramDir = "C:\\";
  Currency = "DM";
}
