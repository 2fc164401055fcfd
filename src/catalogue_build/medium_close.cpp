/*
 * Finishes a medium in two steps: the web export where WebOnMedium asks for it, then the image of
 * a CD drive. The export writes to two streams in memory, and of its error stream just the first
 * line reaches the dealer.
 */
#include "catalogue_build/medium_close.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue_build/build_report.h"
#include "platform/media/cd_drive.h"
#include "platform/media/drive_setup.h"
#include "platform/text/cp437.h"
#include "ui/screen.h"
#include "web/web_export.h"

namespace {

// The export's words, read from a stream in memory (the screen is the program's).
struct Words {
  char* text = nullptr;
  std::size_t size = 0;
  // open_memstream keeps both addresses and updates the two members on a flush or close, so they
  // are initialised before it and the object must not be copied.
  std::FILE* stream = open_memstream(&text, &size);
  ~Words() {
    // fclose may still write to the buffer, so free comes second.
    if (stream) std::fclose(stream);
    std::free(text);
  }
  Words() = default;
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;
  std::string FirstLine() {
    if (!stream) return {};
    std::fflush(stream);
    std::string all(text ? text : "", size);
    // With no LF, find gives npos and the whole text is returned.
    return all.substr(0, all.find('\n'));
  }
};

// The site of the catalogue on the medium (with its disk map) in WEB beside the DOS files.
void WriteWebOnMedium(char drive) {
  const std::filesystem::path folder = MediumFolder(drive);
  if (folder.empty()) return;
  WriteLine("  Web-Katalog in WEB..."_cp);
  Words out, err;
  if (!out.stream || !err.stream) return;
  int status = ExportWebSite(drive, (folder / "WEB").string(), out.stream, err.stream);
  if (status == kWebExportWritten) return;
  std::string line = "  ACHTUNG: Der Web-Katalog in WEB konnte nicht geschrieben werden"_cp;
  std::string why = err.FirstLine();
  if (!why.empty()) line += " (" + Utf8ToCp437(why) + ")";
  WriteLine(line + ".");
  AddBuildNotice(line + ".");
}

}  // namespace

bool CloseMedium(char drive) {
  if (WebOnMedium(drive)) WriteWebOnMedium(drive);
  // Without an image to write the result is true, even when the web export has failed.
  if (!IsCdDrive(drive)) return true;
  WriteLine("  Schreibe CD-Abbild "_cp + Utf8ToCp437(CdImage(drive)) + "..."_cp);
  std::string cause;
  if (CloseDisketteSet(drive, &cause)) return true;
  WriteLine("  FEHLER: Das CD-Abbild "_cp + Utf8ToCp437(CdImage(drive)) +
            " konnte nicht geschrieben werden ("_cp + cause + ")."_cp);
  WriteLine("  Das vorige Abbild ist unverändert."_cp);
  return false;
}
