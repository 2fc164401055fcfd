/*
 * Puts error causes into German words, converted to code page 437. One table serves both sides,
 * files on DOS drives and diskettes, and each function falls back on its own when the row or its
 * column is absent.
 */
#include "platform/error_texts.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"

namespace {

// One row a cause, in UTF-8; nullptr where that side has no words of its own for it.
struct CauseWords {
  // Either an errno value or one of the kDosError constants; the two must not overlap, since RowOf
  // returns the first match.
  int cause;
  const char* dosFile;
  const char* diskette;
};
// PagedFileMissing tells causes apart by these texts, so the dosFile words of 0 and ENOENT must
// stay unlike those of the other rows.
constexpr CauseWords kCauseWords[] = {
    {0, "kein Fehler", nullptr},
    {kDosErrorBadPath, "ungültiger Dateiname", nullptr},
    {kDosErrorNoDrive, "Laufwerk nicht vorhanden", nullptr},
    {kDosErrorOutsideDrive, "Verweis führt aus dem Laufwerk hinaus", nullptr},
    {kDosErrorNoReadPermission, "keine Leseberechtigung", nullptr},
    {kDosErrorNotAFile, "keine Datei (ein Verzeichnis oder Gerät)", nullptr},
    {ENOSPC, "Datenträger voll", "Datenträger voll"},
    {EDQUOT, "Datenträger voll", "Datenträger voll"},
    {EACCES, "keine Schreibberechtigung", "keine Zugriffsberechtigung"},
    {EPERM, "keine Schreibberechtigung", "keine Zugriffsberechtigung"},
    {EFBIG, "Dateigrößen-Grenze überschritten", "Dateigrößen-Grenze überschritten"},
    {EROFS, "schreibgeschütztes Dateisystem", "schreibgeschütztes Dateisystem"},
    {ENOENT, "Datei nicht gefunden", nullptr},
    {ENOTDIR, "Pfad nicht gefunden", nullptr},
    {EMFILE, "zu viele offene Dateien", nullptr},
    {ENFILE, "zu viele offene Dateien", nullptr},
    {EISDIR, "keine Datei (ein Verzeichnis)", nullptr},
    {EIO, "Ein-/Ausgabefehler des Datenträgers", "Lese- oder Schreibfehler"},
    {ENAMETOOLONG, "Pfad zu lang", nullptr},
    {ELOOP, "zu viele Verweise im Pfad", nullptr},
    {EBUSY, "Datei in Benutzung", nullptr},
    {ETXTBSY, "Datei in Benutzung", nullptr},
    {ENOMEDIUM, nullptr, "keine Diskette im Laufwerk"},
    {ENXIO, nullptr, "keine Diskette im Laufwerk"},
};

// The pointer leads into the constant table and stays valid; null means the cause has no row.
const CauseWords* RowOf(int cause) {
  for (const CauseWords& row : kCauseWords)
    if (row.cause == cause) return &row;
  return nullptr;
}

}  // namespace

std::string DosErrorText(int cause) {
  const CauseWords* row = RowOf(cause);
  // A row alone is not enough: ENOMEDIUM has one, but without file words, so it gets the numbered
  // text below.
  if (row && row->dosFile) return Utf8ToCp437(row->dosFile);
  return "Systemfehler "_cp + std::to_string(cause);
}

std::string DisketteErrorText(int error) {
  const CauseWords* row = RowOf(error);
  // A cause with file words only, such as ENOENT, takes the system's strerror text here.
  return Utf8ToCp437(row && row->diskette ? row->diskette : std::strerror(error));
}
