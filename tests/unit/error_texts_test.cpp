// The words for a failure's cause: the DOS layer words what its file calls meet, a diskette drive
// what opening and writing its medium meets, a web site's folder what writing it meets; a cause
// without words of its side takes the DOS layer's, so that no screen shows the host's English.
#include "platform/text/error_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/text/cp437.h"

namespace {

TEST(CauseWords, EachSideWordsTheCausesItMeets) {
  struct Case {
    int cause;
    const char* dosFile;
    const char* diskette;    // nullptr: the DOS layer's words
    const char* siteFolder;  // nullptr: the DOS layer's words
  };
  for (const Case& c : {
           Case{ENOSPC, "Datenträger voll", "Datenträger voll", "Datenträger voll"},
           // A full diskette is no full host disk: the dealer takes the next diskette.
           Case{kDosErrorDisketteFull, "Diskette voll", "Diskette voll", nullptr},
           Case{EDQUOT, "Datenträger voll", "Datenträger voll", "Speicherkontingent erschöpft"},
           Case{EACCES, "keine Schreibberechtigung", "keine Zugriffsberechtigung",
                "keine Schreibberechtigung"},
           Case{EROFS, "schreibgeschütztes Dateisystem", "schreibgeschütztes Dateisystem",
                "schreibgeschütztes Dateisystem"},
           Case{EFBIG, "Dateigrößen-Grenze überschritten", "Dateigrößen-Grenze überschritten",
                "Dateigrößen-Grenze überschritten"},
           Case{EIO, "Ein-/Ausgabefehler des Datenträgers", "Lese- oder Schreibfehler",
                "Ein-/Ausgabefehler"},
           Case{ENOMEDIUM, "Systemfehler 123", "keine Diskette im Laufwerk", nullptr},
           Case{ENOENT, "Datei nicht gefunden", nullptr, "Ordner nicht gefunden"},
           Case{ENOTDIR, "Pfad nicht gefunden", nullptr, "kein Ordner"},
           Case{kDosErrorNotAFile, "keine Datei (ein Verzeichnis oder Gerät)", nullptr, nullptr},
           // Met by a drive when the process has no file handle left (the host says "Too many
           // open files").
           Case{EMFILE, "zu viele offene Dateien", nullptr, "zu viele offene Dateien"},
           Case{EBUSY, "Datei in Benutzung", nullptr, nullptr},
           Case{EPIPE, "Systemfehler 32", nullptr, nullptr},
       }) {
    EXPECT_EQ(Cp437ToUtf8(DosErrorText(c.cause)), c.dosFile) << c.cause;
    EXPECT_EQ(Cp437ToUtf8(DisketteErrorText(c.cause)), c.diskette ? c.diskette : c.dosFile)
        << c.cause;
    EXPECT_EQ(HostErrorText(c.cause), c.siteFolder ? c.siteFolder : c.dosFile) << c.cause;
  }
}

// A failure the platform reports as data reads as one message part: the step that failed, the
// path it concerns, the cause's words.
TEST(CauseWords, AReportedFailureReadsAsItsStepPathAndCause) {
  struct Case {
    Cause cause;
    const char* words;
  };
  for (const Case& c : {
           Case{{FailedStep::kCall, EIO}, "Lese- oder Schreibfehler"},
           Case{{FailedStep::kCall, 0}, ""},
           Case{{FailedStep::kCall, 0, "/dev/sdb1"}, "/dev/sdb1"},
           Case{{FailedStep::kCall, kDosErrorBadPath, "C:\\INFO.KAT"},
                "C:\\INFO.KAT: ungültiger Dateiname"},
           Case{{FailedStep::kAccess, EACCES, "/dev/sdb1"},
                "keine Zugriffsberechtigung für /dev/sdb1"},
           Case{{FailedStep::kHelperFolder, ENOSPC}, "kein Hilfsordner: Datenträger voll"},
           Case{{FailedStep::kStartProgram, ENOENT, "mcopy"}, "mcopy nicht gefunden"},
           Case{{FailedStep::kStartProgram, EACCES, "mcopy"},
                "mcopy startet nicht: keine Zugriffsberechtigung"},
           Case{{FailedStep::kMissingProgram, ENOENT, "fatlabel", "dosfstools"},
                "fatlabel fehlt (Paket dosfstools)"},
       })
    EXPECT_EQ(Cp437ToUtf8(DisketteCauseText(c.cause)), c.words) << c.words;
}

// The DOS layer's side: the printer file and the print command, as LPT1: reports them.
TEST(CauseWords, APrinterFailureNamesTheFileOrTheCommandAndWhy) {
  struct Case {
    Cause cause;
    const char* words;
  };
  for (const Case& c : {
           Case{{FailedStep::kCall, kDosErrorNotAFile, "LPT1.PRN"},
                "LPT1.PRN: keine Datei (ein Verzeichnis oder Gerät)"},
           Case{{FailedStep::kCall, EACCES, "/var/spool/drucker"},
                "/var/spool/drucker: keine Schreibberechtigung"},
           Case{{FailedStep::kPrintGivenUp, 0, "lpr"}, "Druckbefehl lpr mit ESC abgebrochen"},
           Case{{FailedStep::kPrintNotFound, ENOENT, "lpr"}, "Druckbefehl lpr nicht gefunden"},
           Case{{FailedStep::kPrintEnded, 0, "lpr"}, "Druckbefehl lpr wurde abgebrochen"},
           Case{{FailedStep::kPrintStatus, 2, "lpr"}, "Druckbefehl lpr meldet Fehler 2"},
       })
    EXPECT_EQ(Cp437ToUtf8(DosCauseText(c.cause)), c.words) << c.words;
}

TEST(CauseWords, APathOfTheWrongKindSaysWhatItIsAndWhatTheDriveNeeds) {
  struct Case {
    PathKind found, wanted;
    const char* words;
  };
  for (const Case& c : {
           Case{PathKind::kFolder, PathKind::kImage, "ist ein Ordner und kein Diskettenabbild"},
           Case{PathKind::kFile, PathKind::kImageBox,
                "ist eine Datei und kein Ordner für Diskettenabbilder"},
           Case{PathKind::kFile, PathKind::kFolder, "ist eine Datei und kein Ordner"},
           Case{PathKind::kFolder, PathKind::kDevice, "ist ein Ordner und kein Diskettenlaufwerk"},
           Case{PathKind::kOther, PathKind::kDevice,
                "ist weder Ordner noch Gerät und kein Diskettenlaufwerk"},
           Case{PathKind::kLarger, PathKind::kOther,
                "ist größer als eine Diskette und wird nicht beschrieben"},
       })
    EXPECT_EQ(Cp437ToUtf8(WrongKindText(c.found, c.wanted)), c.words) << c.words;
}

}  // namespace
