// The words for a failure's cause: the DOS layer words what its file calls meet, a diskette drive
// what opening and writing its medium meets, a web site's folder what writing it meets; a cause
// without words keeps a fallback of its side.
#include "platform/error_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/cp437.h"

namespace {

TEST(CauseWords, EachSideWordsTheCausesItMeets) {
  struct Case {
    int cause;
    const char* dosFile;
    const char* diskette;    // nullptr: the host's own words
    const char* siteFolder;  // nullptr: the host's own words
  };
  for (const Case& c : {
           Case{ENOSPC, "Datenträger voll", "Datenträger voll", "Datenträger voll"},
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
       }) {
    EXPECT_EQ(Cp437ToUtf8(DosErrorText(c.cause)), c.dosFile) << c.cause;
    // strerror's text is copied at once: for a cause it does not know, the next call frees it.
    const std::string hostWords = std::strerror(c.cause);
    EXPECT_EQ(Cp437ToUtf8(DisketteErrorText(c.cause)), c.diskette ? c.diskette : hostWords)
        << c.cause;
    EXPECT_EQ(HostErrorText(c.cause), c.siteFolder ? c.siteFolder : hostWords) << c.cause;
  }
}

}  // namespace
