// F1: the two instruction pages, each waiting for one key.
#include "editors/instructions.h"

#include <gtest/gtest.h>

#include <string>

#include "recording_keys.h"
#include "session.h"
#include "parameter_set/parameters.h"

namespace {

// Index is screen row minus 5: these 20 entries cover rows 5 to 24, and the prompt at index 18
// stands on row 23. A line added or dropped here also moves the loop bounds and the cursor row the
// test expects.
const char* const kPageOne[] = {
    "  Eine ausführliche Anleitung finden Sie über das Programm VELKORA.EXE",
    "  von meiner Original-Diskette.",
    "",
    "  Wenn Sie mit diesem Programm Ihren Velkora erstellen lassen, müssen alle Ihre",
    "  Info- und Angebotsdateien fertig erstellt und als ASCII-Format mit der Endung",
    "  [.TXT] im Programmverzeichnis vorhanden sein.",
    "",
    "  Stellen Sie über (F2) das Ziellaufwerk und den zum Ändern der Parameter-",
    "  dateien zu benutzenden Editor ein.",
    "",
    "  Richten Sie über (F4-F10) die Parameterdateien ein. Ein Teil der zu bearbei-",
    "  tenden Dateien werden über den eingestellten Editor aufgerufen, die anderen",
    "  werden direkt editiert.",
    "",
    "  Wenn Sie glauben, alles nach Ihren Wünschen eingerichtet zu haben, dann",
    "  wählen Sie (F3) zum Erstellen Ihres Velkoraes.",
    "",
    "",
    "  MIT BELIEBIGER TASTE WEITER...",
    "",
};

// One entry more than page one, so it reaches row 25, with the prompt at index 19 on row 24. The
// key list begins at index 11, which is row 16.
const char* const kPageTwo[] = {
    "  Alle Eingaben sind in dieser ersten Version des Editors aus Zeitgründen",
    "  linear aufgebaut. Das bedeutet, daß man in den Eingabemasken nicht hin",
    "  und her wandern kann. Wurde eine Eingabe mit Return beendet kann sie erst",
    "  beim nächsten Durchlauf wieder geändert werden.",
    "  Zeichen kleiner chr$(32) sowie chr$(124) und chr$(255) werden ausgefiltert.",
    "",
    "  ACHTUNG: Wird nach dem erscheinen einer neuen Eingabezeile ein Zeichen ein-",
    "           gegeben, so erlischt die Zeile zur Neueingabe. Soll der bestehende",
    "           Inhalt nur editiert werden muß erst eine der Cursorsteuerungstasten",
    "           betätigt werden.",
    "",
    "  ····  RETURN              = Eingabezeile bestätigen und verlassen",
    "  ····  ESC                 = Eingabezeile verlassen",
    "  ····  CURSOR LINKS/RECHTS = Cursor eine Spalte nach links/rechts",
    "  STRG  CURSOR LINKS/RECHTS = Cursor um ein Wort nach links/rechts",
    "  ····  POS1/ENDE           = Cursor zur ersten/letzten Eingabespalte",
    "  ····  EINFG               = Einfügemodus ein/aus",
    "  STRG  Y                   = Eingabezeile löschen",
    "",
    "  MIT BELIEBIGER TASTE WEITER...",
    "",
};

TEST(Instructions, BothPagesReadAsWrittenInLightGreenOnGreenAndEachTakesOneKey) {
  Session s;
  RecordingKeys keys;
  // The variable does not hide the namespace of the same name: a name before :: is looked up among
  // namespaces and types only.
  keys.Press(keys::kEscape).Press(keys::kEscape);
  ShowInstructions();
  // One screen is kept per key read, so two screens mean one key per page. The check must stop the
  // test, since the lines below index both.
  ASSERT_EQ(keys.seen.size(), 2u);

  const VideoMemory& one = keys.seen[0];
  EXPECT_EQ(Trim(Cells(one, 2)), "  VELKORA-SETUP 1.7.1  (c) 2026 Nordwind Software, Kiel");
  for (int row = 5; row <= 24; ++row)
    EXPECT_EQ(Trim(Cells(one, row)), kPageOne[row - 5]) << "page 1 row " << row;
  EXPECT_EQ(one.At(5, 1).attribute, 0x2A);
  EXPECT_EQ(one.At(25, 80).attribute, 0x2A);
  // The prompt is 32 characters long with its two leading blanks, which puts the cursor in column
  // 33.
  EXPECT_EQ(one.cursorRow, 23);
  EXPECT_EQ(one.cursorColumn, 33);  // behind the dots: the line is not ended

  const VideoMemory& two = keys.seen[1];
  for (int row = 5; row <= 25; ++row)
    EXPECT_EQ(Trim(Cells(two, row)), kPageTwo[row - 5]) << "page 2 row " << row;
  // Column 3 holds the dot, code 250, in front of keys pressed alone. Rows 19 and 22 begin with
  // STRG there instead, so the comparison must be false for exactly these two.
  for (int row = 16; row <= 22; ++row)
    EXPECT_EQ(two.At(row, 3).character == 250, row != 19 && row != 22) << "page 2 row " << row;
  EXPECT_EQ(two.At(9, 3).attribute, 0x2A);
  EXPECT_EQ(two.cursorRow, 24);
  EXPECT_EQ(two.cursorColumn, 33);
  EXPECT_EQ(s.Beeps(), 0);
}

TEST(Instructions, AnyKeyLeadsOnAndTheMainMenuFollows) {
  const Key anyKeys[] = {keys::kEscape, keys::kEnter, keys::Char('x'), keys::F(1),
                         keys::Extended(keys::kLeft)};
  for (Key first : anyKeys) {
    Session s;
    RecordingKeys keys;
    // The j gets past start-up, F1 opens page one, and the same key then leaves each page: four
    // reads in all.
    keys.Text("j").Press(keys::F(1)).Press(first).Press(first);
    // The typed keys run out at the main menu, so the run cannot end normally.
    EXPECT_FALSE(s.Run());
    ASSERT_EQ(keys.seen.size(), 4u) << "key " << int(first.character) << "/" << int(first.scan);
    // After the second page the main menu waits for its key.
    EXPECT_EQ(Trim(Cells(Video(), 5)), "              (F 1) = Anleitung")
        << "key " << int(first.character) << "/" << int(first.scan);
    EXPECT_EQ(s.Beeps(), 0);
  }
}

TEST(Instructions, AFreshParameterSetOpensThemAtTheFirstStart) {
  Session s;
  // With this parameter file the pages come up without F1: after the j, screen 1 is page one and
  // screen 2 page two.
  s.WriteFile("VA004D17.DAT", "@\r\n");
  RecordingKeys keys;
  keys.Text("j").Press(keys::kEnter).Press(keys::kEnter);
  EXPECT_FALSE(s.Run());
  ASSERT_EQ(keys.seen.size(), 3u);
  EXPECT_EQ(Trim(Cells(keys.seen[1], 5)), kPageOne[0]);
  EXPECT_EQ(Trim(Cells(keys.seen[2], 5)), kPageTwo[0]);
}

}  // namespace
