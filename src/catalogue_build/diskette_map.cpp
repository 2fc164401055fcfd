// The disk map on the first diskette: DiskMap and 255 in place of the placeholder at the end of
// its VELKORA.ASS, and the lines that say why it could not be written.
#include "catalogue_build/diskette_map.h"

#include <cstdint>

#include "catalogue_build/diskette_checks.h"
#include "catalogue_build/diskettes.h"
#include "parameter_set/parameters.h"
#include "platform/console/video.h"
#include "platform/dos/dos.h"
#include "platform/dos/file_copy.h"
#include "platform/text/cp437.h"

MapWrite WriteDiskMap(std::string* cause) {
  std::string path = TargetPath("VELKORA.ASS");
  DosClearLastError();
  auto onDiskette = DosReadFile(path);
  if (!onDiskette) {
    const std::string readCause = DosFailedSinceCleared() ? DosLastErrorText() : "";
    // Missing only when a look at the diskette says so; a look that fails is no absence.
    if (!DosFileExists(path) && DosLastErrorIsNotFound()) return MapWrite::kMissing;
    *cause = readCause;
    return MapWrite::kUnreadable;
  }
  auto original = DosReadFile(ProgramDir + "VELKORA.ASS");
  if (!original) {
    *cause = DosLastErrorText();
    return MapWrite::kOriginalUnreadable;
  }
  if (*onDiskette != *original || onDiskette->size() < DiskMap.size() + 1)
    return MapWrite::kForeign;
  std::string record = DiskMap + '\xFF';
  std::uint64_t offset = onDiskette->size() - record.size();
  DosClearLastError();
  if (!DosOverwriteAt(path, offset, record)) {
    if (DosFailedSinceCleared()) *cause = DosLastErrorText();
    return MapWrite::kFailed;
  }
  auto check = DosReadFile(path);
  if (!check || check->size() != onDiskette->size() || check->substr(offset) != record)
    return MapWrite::kFailed;
  return MapWrite::kWritten;
}

void ShowDiskMapFailure(MapWrite written, const std::string& cause) {
  const std::string where = "  [VELKORA.ASS] im Laufwerk ("_cp + TargetDrive + ") "_cp;
  if (written == MapWrite::kMissing) {
    WriteLine(where + "fehlt auf der Diskette."_cp);
  } else if (written == MapWrite::kUnreadable) {
    WriteLine(where + "kann nicht gelesen werden."_cp);
    if (!cause.empty()) WriteLine("  Ursache: "_cp + cause + "."_cp);
  } else if (written == MapWrite::kOriginalUnreadable) {
    WriteLine("  FEHLER: "_cp + ProgramDir + "VELKORA.ASS kann nicht gelesen werden."_cp);
    WriteLine("  Ursache: "_cp + cause + "."_cp);
  } else if (written == MapWrite::kForeign) {
    WriteLine(where + "gehört nicht zu diesem Katalog."_cp);
  } else {
    WriteLine(where + "konnte nicht geändert werden"_cp +
              (cause.empty() ? std::string() : " ("_cp + cause + ")"_cp) + "."_cp);
  }
}
