#include "catalogue_build/build_driver.h"

#include <algorithm>

#include "catalogue_build/build_log.h"
#include "catalogue_build/build_report.h"
#include "catalogue_build/build_report_pages.h"
#include "catalogue_build/comparison_table.h"
#include "catalogue_build/control_file.h"
#include "catalogue_build/diskette_checks.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/text_conversion.h"
#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "ui/screen.h"

namespace {

// V E L K O R A and Enter, each a key entry of character and scan code 0.
std::string CatalogueCommandKeys() {
  std::string pairs;
  for (char c : std::string("VELKORA\r")) {
    pairs += c;
    pairs += '\0';
  }
  return pairs;
}

// The warnings of the control-file phase on a screen of their own, a page at a time, so that the
// diskette frame cannot wipe them before the dealer has read them.
void ShowControlFileWarnings() {
  constexpr std::size_t kLinesPerPage = 15;
  for (std::size_t first = 0; first < ControlFileWarnings.size(); first += kLinesPerPage) {
    SetColour(14, 5);
    DrawFrame();
    WriteLine("  Beim Schreiben von [VELKORA.ASS] fiel Folgendes auf:");
    EndLine();
    std::size_t end = std::min(first + kLinesPerPage, ControlFileWarnings.size());
    for (std::size_t i = first; i < end; ++i) WriteLine(ControlFileWarnings[i]);
    EndLine();
    WriteLine("  Weiter mit RETURN...");
    WaitKey("\r");
  }
}

// The conversion with its listing VELKORA.DIR known as the program's own temporary file, so that
// a signal or an early end during the conversion does not leave it in the catalogue folder.
bool ConvertWithListingRegistered() {
  const std::string listing = ProgramDir + "VELKORA.DIR";
  int slot = DosRegisterTemporaryFile(listing);
  bool converted = false;
  try {
    converted = ConvertTextFiles();
  } catch (...) {
    DosDeleteFile(listing);
    DosForgetTemporaryFile(slot);
    throw;
  }
  DosForgetTemporaryFile(slot);
  return converted;
}

}  // namespace

AfterBuild RunBuild() {
  SetColour(14, 5);
  DrawFrame();
  // Without the host programs of the target drive the build would end on empty diskettes.
  if (!CheckDisketteTools()) {
    EndLine();
    WriteLine("  Weiter mit RETURN..."_cp);
    WaitKey("\r");
    return AfterBuild::kMainMenu;
  }
  WriteLine("  Sind genügend formatierte Disketten vorbereitet ? (J/N)"_cp);
  EndLine();
  WaitKey("JNjn");
  if (AnswerKey == "N") return AfterBuild::kMainMenu;
  WriteLine("  Sind alle Ihre Info- und Angebotsdateien fertig ? (J/N)"_cp);
  EndLine();
  WaitKey("JNjn");
  if (AnswerKey == "N") return AfterBuild::kMainMenu;

  ResetBuildReport();
  // A phase that fails has said so and waited for the dealer; the menu comes back. The log
  // then holds what was noticed up to there.
  if (!ConvertWithListingRegistered()) {
    WriteBuildLog(0);
    return AfterBuild::kMainMenu;
  }
  ShowComparisonTable();
  if (!WriteControlFile()) {
    WriteBuildLog(0);
    return AfterBuild::kMainMenu;
  }
  ShowControlFileWarnings();

  SetColour(12, 4);
  DrawFrame();
  if (!CreateDiskettes()) {
    WriteBuildLog(0);
    EndLine();
    WriteLine("  Weiter mit RETURN..."_cp);
    WaitKey("\r");
    return AfterBuild::kMainMenu;
  }
  // The disk map ends with the number of diskettes of the set.
  WriteBuildLog(DiskMap.empty() ? 0 : static_cast<unsigned char>(DiskMap.back()));
  // After the report the question stands where it always does, below the phase's last words.
  // The report pages cover the set's lines at once, so the last frame shows them again.
  if (!BuildNotices().empty()) {
    ShowBuildReport();
    DrawFrame();
    if (!DiskMap.empty()) ShowDisketteSet(static_cast<unsigned char>(DiskMap.back()));
    EndLine();
    WriteLine("  So das war's..."_cp);
    EndLine();
  }

  WriteLine("  Soll VELKORA.EXE gleich aufgerufen werden ?  (J/N)"_cp);
  WaitKey("jnJN");
  if (AnswerKey != "J") return AfterBuild::kMainMenu;
  StuffKeyboard(CatalogueCommandKeys());
  return AfterBuild::kEndRun;
}
