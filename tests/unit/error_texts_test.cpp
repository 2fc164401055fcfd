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

}  // namespace
