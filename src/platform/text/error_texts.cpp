/*
 * Turns failure data into German message text. A cause number picks a row in a table with one
 * column each for DOS files, diskettes and a site folder, and an empty column falls back to the
 * DOS words, then to the bare number. CauseText joins those words with the path and the failed
 * step; WrongKindText builds its sentence from a second table. The tables are UTF-8, and the
 * results are code page 437 except for HostErrorText.
 */
#include "platform/text/error_texts.h"

#include <cerrno>
#include <string_view>

#include "platform/text/cp437.h"

namespace {

// One row a cause, in UTF-8; nullptr where that side has no words of its own for it. The web
// site's folder is named in UTF-8 messages on the host; the other two sides speak code page 437.
struct CauseWords {
  // An errno value, 0, or a negative kDosError value; errno values are positive, so the two ranges
  // cannot collide.
  int cause;
  const char* dosFile;
  const char* diskette;
  const char* siteFolder;
};
// The first matching row wins, so a second row for the same cause would never be read.
constexpr CauseWords kCauseWords[] = {
    {0, "kein Fehler", nullptr, nullptr},
    {kDosErrorBadPath, "ungültiger Dateiname", nullptr, nullptr},
    {kDosErrorNoDrive, "Laufwerk nicht vorhanden", nullptr, nullptr},
    {kDosErrorOutsideDrive, "Verweis führt aus dem Laufwerk hinaus", nullptr, nullptr},
    {kDosErrorNoReadPermission, "keine Leseberechtigung", nullptr, nullptr},
    {kDosErrorNotAFile, "keine Datei (ein Verzeichnis oder Gerät)", nullptr, nullptr},
    {kDosErrorDisketteFull, "Diskette voll", "Diskette voll", nullptr},
    {ENOSPC, "Datenträger voll", "Datenträger voll", "Datenträger voll"},
    {EDQUOT, "Datenträger voll", "Datenträger voll", "Speicherkontingent erschöpft"},
    {EACCES, "keine Schreibberechtigung", "keine Zugriffsberechtigung",
     "keine Schreibberechtigung"},
    {EPERM, "keine Schreibberechtigung", "keine Zugriffsberechtigung", "keine Schreibberechtigung"},
    {EFBIG, "Dateigrößen-Grenze überschritten", "Dateigrößen-Grenze überschritten",
     "Dateigrößen-Grenze überschritten"},
    {EROFS, "schreibgeschütztes Dateisystem", "schreibgeschütztes Dateisystem",
     "schreibgeschütztes Dateisystem"},
    {ENOENT, "Datei nicht gefunden", nullptr, "Ordner nicht gefunden"},
    {ENOTDIR, "Pfad nicht gefunden", nullptr, "kein Ordner"},
    {EMFILE, "zu viele offene Dateien", nullptr, "zu viele offene Dateien"},
    {ENFILE, "zu viele offene Dateien", nullptr, "zu viele offene Dateien"},
    {EISDIR, "keine Datei (ein Verzeichnis)", nullptr, nullptr},
    {EIO, "Ein-/Ausgabefehler des Datenträgers", "Lese- oder Schreibfehler", "Ein-/Ausgabefehler"},
    {ENAMETOOLONG, "Pfad zu lang", nullptr, nullptr},
    {ELOOP, "zu viele Verweise im Pfad", nullptr, nullptr},
    {EBUSY, "Datei in Benutzung", nullptr, nullptr},
    {ENOLCK, "keine Sperre möglich (Dateisystem ohne Sperren)", nullptr, nullptr},
    {ETXTBSY, "Datei in Benutzung", nullptr, nullptr},
    {ENOMEDIUM, nullptr, "keine Diskette im Laufwerk", nullptr},
    {ENXIO, nullptr, "keine Diskette im Laufwerk", nullptr},
};

// Null for a cause without a row; callers must also check the column they want, which may be null
// in a row that exists.
const CauseWords* RowOf(int cause) {
  for (const CauseWords& row : kCauseWords)
    if (row.cause == cause) return &row;
  return nullptr;
}

}  // namespace

std::string DosErrorText(int cause) {
  const CauseWords* row = RowOf(cause);
  if (row && row->dosFile) return Utf8ToCp437(row->dosFile);
  // Reached without a row and also for a row without DOS words, such as ENOMEDIUM. The number
  // keeps the cause recognisable.
  return "Systemfehler "_cp + std::to_string(cause);
}

// A cause that one side has no words of its own for takes the DOS layer's: never the host's
// English words on a German screen.
std::string DisketteErrorText(int error) {
  // EACCES has its own words here, "keine Zugriffsberechtigung"; EISDIR has none and takes "keine
  // Datei (ein Verzeichnis)" from the DOS column.
  const CauseWords* row = RowOf(error);
  return row && row->diskette ? Utf8ToCp437(row->diskette) : DosErrorText(error);
}

std::string HostErrorText(int error) {
  const CauseWords* row = RowOf(error);
  // The table's text is UTF-8 already and goes out as it stands; only the fallback arrives in code
  // page 437 and has to be converted back.
  return row && row->siteFolder ? row->siteFolder : Cp437ToUtf8(DosErrorText(error));
}

namespace {

// The parts of a failure's words in the order a message reads them; words gives the cause's.
std::string CauseText(const Cause& cause, std::string (*wordsOf)(int)) {
  // Converted before anything is joined to it, since all other parts are code page 437 and a mixed
  // string could not be converted afterwards.
  const std::string path = Utf8ToCp437(cause.path);
  // Error 0 means that no cause was named, so the words stay empty instead of reading "kein
  // Fehler".
  const std::string words = cause.error != 0 ? wordsOf(cause.error) : std::string();
  const std::string command = "Druckbefehl "_cp + path;
  switch (cause.step) {
    case FailedStep::kAccess:
      return words + " für "_cp + path;
    case FailedStep::kHelperFolder:
      return "kein Hilfsordner: "_cp + words;
    case FailedStep::kStartProgram:
      // ENOENT is worded here because the table's "Datei nicht gefunden" would not say that the
      // program itself is missing.
      return cause.error == ENOENT ? path + " nicht gefunden"_cp
                                   : path + " startet nicht: "_cp + words;
    case FailedStep::kMissingProgram:
      return path + " fehlt (Paket "_cp + Utf8ToCp437(cause.package) + ")"_cp;
    case FailedStep::kPrintGivenUp:
      return command + " mit ESC abgebrochen"_cp;
    case FailedStep::kPrintNotFound:
      return command + " nicht gefunden"_cp;
    case FailedStep::kPrintEnded:
      return command + " wurde abgebrochen"_cp;
    case FailedStep::kPrintStatus:
      // Here error is the command's exit status, not an errno, so it is printed as a number and
      // the words looked up above go unused.
      return command + " meldet Fehler "_cp + std::to_string(cause.error);
    case FailedStep::kCall:
      break;
  }
  // The colon appears only between two parts that are both there; with neither, the result is
  // empty. Path "A:X" with ENOSPC gives "A:X: Datenträger voll".
  if (path.empty() || words.empty()) return path + words;
  return path + ": "_cp + words;
}

}  // namespace

// Shares its layout with DisketteCauseText; only the look-up passed in differs, so a new step
// needs wording just once, in CauseText.
std::string DosCauseText(const Cause& cause) {
  return CauseText(cause, DosErrorText);
}

std::string DisketteCauseText(const Cause& cause) {
  return CauseText(cause, DisketteErrorText);
}

namespace {

// Either text may be null: found for a kind that is only asked for, wanted for one that is only
// met.
struct KindWords {
  PathKind kind;
  const char* found;   // "ist ein Ordner"
  const char* wanted;  // "kein Ordner"
};
constexpr KindWords kKindWords[] = {
    {PathKind::kFolder, "ist ein Ordner", "kein Ordner"},
    {PathKind::kFile, "ist eine Datei", nullptr},
    {PathKind::kDevice, "ist ein Gerät", "kein Diskettenlaufwerk"},
    {PathKind::kOther, "ist weder Ordner noch Gerät", nullptr},
    {PathKind::kLarger, "ist größer als eine Diskette und wird nicht beschrieben", nullptr},
    {PathKind::kImage, nullptr, "kein Diskettenabbild"},
    {PathKind::kImageBox, nullptr, "kein Ordner für Diskettenabbilder"},
};

const KindWords& WordsOf(PathKind kind) {
  for (const KindWords& row : kKindWords)
    if (row.kind == kind) return row;
  // The fallback is chosen by position: index 3 must stay the kOther row when rows are added or
  // moved.
  return kKindWords[3];
}

}  // namespace

std::string WrongKindText(PathKind found, PathKind wanted) {
  const KindWords& is = WordsOf(found);
  const KindWords& needed = WordsOf(wanted);
  std::string text = is.found ? is.found : "";
  // The kLarger text is a full statement already, so nothing is added to it. Otherwise kFile found
  // where kImageBox is wanted gives "ist eine Datei und kein Ordner für Diskettenabbilder".
  if (found != PathKind::kLarger && needed.wanted) text += std::string(" und ") + needed.wanted;
  // Both halves are joined as UTF-8 and converted once at the end.
  return Utf8ToCp437(text);
}
