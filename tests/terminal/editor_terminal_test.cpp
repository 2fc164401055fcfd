// The editor screens in a real terminal: velkora-setup in tmux at 80x25, keys sent as typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_texts.h"
#include "tmux_harness.h"

namespace {

// velkora-setup started with a parameter file that names drive A: and the editor EDIT.
class EditorsInTerminal : public ::testing::Test {
 protected:
  // The parameter file has to be in the terminal's folder before Start, or the program would come
  // up without its drive and editor. gtest builds a new fixture for each TEST_F, so files and bell
  // counts begin afresh and no test depends on another.
  void SetUp() override {
    SKIP_WITHOUT_TMUX();
    t.WriteFile("VA004D17.DAT", "A:\r\nEDIT\r\n");
    t.Start();
  }

  // Literal text (UTF-8), then RETURN.
  void Field(const std::string& text) {
    // Typed text goes through Literal and RETURN through Keys, which takes key names such as
    // Enter, Escape or F4. An empty text leaves just the RETURN, which passes over a field or
    // accepts what it shows.
    t.Literal(text);
    t.Keys("Enter");
  }
  void Returns(int times) {
    for (int i = 0; i < times; ++i) t.Keys("Enter");
  }
  // Rows from first on, as quoted; waits until they all read so (a repaint may arrive in parts).
  void ExpectRows(int first, const std::vector<std::string>& rows) {
    // Reads the rows anew at each call and stops at the first that differs. Rows count from 1 and
    // are quoted without blanks at their end, so "" is a blank row; first 5 with three texts
    // compares rows 5, 6 and 7.
    auto allShown = [&] {
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (t.Row(first + static_cast<int>(i)) != rows[i]) return false;
      return true;
    };
    // The result is left unused because the loop below compares the rows once more and names each
    // one that differs, where a failed wait could only say that something did.
    t.WaitFor(allShown);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      int row = first + static_cast<int>(i);
      EXPECT_EQ(t.Row(row), rows[i]) << "row " << row;
    }
  }
  // The function key may only be sent once the menu stands, hence the wait for its row 8. A failed
  // ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test
  // as well.
  void OpenFromMenu(const std::string& functionKey) {
    t.Keys("J");
    ASSERT_TRUE(t.WaitForRow(8, kMenuRowF4)) << t.Row(8);
    t.Keys(functionKey);
  }
  void ExpectMenuAgain() { EXPECT_TRUE(t.WaitForRow(8, kMenuRowF4)) << "row 8 reads " << t.Row(8); }

  // Index 7 because the array counts from 0 and the screen from 1: this is row 8.
  const std::string kMenuRowF4{kMainMenuRows[7]};
  TmuxTerminal t;
};

// The inside of an empty field; the count is the field's width in cells, so a field that grew or
// shrank fails the comparison.
std::string Blanks(int count) {
  return std::string(static_cast<std::size_t>(count), ' ');
}

TEST_F(EditorsInTerminal, InstallationReadsAsItsTwoPages) {
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu("F4"));
  ExpectRows(
      5, {"  ALLGEMEINE INSTALLATION", "", "  Velkora-Stand                 ►" + Blanks(40) + "◄"});
  Field("Stand 12/2026");
  Field("\\NEW.DIR");
  Field("");
  // The colour chart starts in row 15 with 16 numbers to a row, so 112 = 7 * 16 opens row 22 and
  // 127 ends it.
  ExpectRows(13, {"  Titelbild Hintergrund-Farbe   ►   ◄", "",
                  " 000  001  002  003  004  005  006  007  008  009  010  011  012  013  014"
                  "  015"});
  EXPECT_EQ(t.Row(22),
            " 112  113  114  115  116  117  118  119  120  121  122  123  124  125  126  127");
  // A field that has been left stands between > and <, while the one in hand has ► and ◄.
  EXPECT_EQ(t.Row(9), "  INSTALL-Verzeichnisname       >\\NEW.DIR<");
  // One past the chart's last number, 127: the question must stand there empty again and then take
  // 30.
  Field("128");
  ASSERT_TRUE(t.WaitForRow(13, "  Titelbild Hintergrund-Farbe   ►   ◄"));
  Field("30");
  ExpectRows(15, {"  Titelbild Fensteraufteilung   ► ◄", "",
                  "  1.┌────────┐ 2.┌────────┐ 3.┌───┐┌───┐ 4.┌───┐┌───┐",
                  "    │   T    │   │   T    │   │ H ││ B │   │ B ││ H │  T=TITELLOGO",
                  "    └────────┘   └────────┘   └───┘└───┘   └───┘└───┘",
                  "    ┌───┐┌───┐   ┌───┐┌───┐   ┌────────┐   ┌────────┐  H=HÄNDLERADRESSE",
                  "    │ H ││ B │   │ B ││ H │   │   T    │   │   T    │",
                  "    └───┘└───┘   └───┘└───┘   └────────┘   └────────┘  B=BESTELLERADRESSE"});
  // Only four layouts are drawn. After 5 the field is still in hand and shows 1, which the empty
  // Field below accepts. By then 128 and 5 have made two bells.
  Field("5");
  ASSERT_TRUE(t.WaitForRow(15, "  Titelbild Fensteraufteilung   ►1◄"));
  EXPECT_EQ(t.BellsAfterWaiting(2), 2);
  Field("");
  ExpectRows(17, {"  Farbe Händler  -Adressfenster ► ◄", "",
                  "  1=blau / 2=grün / 3=türkis / 4= rot / 5=violett / 6=braun / 7=hellgrau"});
  Field("2");
  ExpectRows(19, {"  Farbe Besteller-Adressfenster ► ◄", "",
                  "  1=blau / 2=grün / 3=türkis / 4= rot / 5=violett / 6=braun / 7=hellgrau"});
  Field("3");
  ExpectRows(5, {"  Bestellschein-Kopfzeilen...", "  ►" + Blanks(74) + "◄"});
  EXPECT_EQ(t.Row(11), "  Bestellschein-Fusszeilen...");
  EXPECT_EQ(t.Row(19), "  Bestellschein-Adresszeilen.");
  EXPECT_EQ(t.Row(20), "  Name/Firma >" + Blanks(35) + "<");
  EXPECT_EQ(t.Row(21), "  Straße/Nr. >" + Blanks(35) + "<");
  EXPECT_EQ(t.Row(22), "  PLZ./Ort   >" + Blanks(35) + "<");
  Returns(13);
  ExpectMenuAgain();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForEnd());
  std::string file = t.ReadFile("VA004D17.DAT");
  // The directory was typed and shown as \NEW.DIR but is stored without backslash and point. The
  // blank line after it is the field passed over with RETURN; then come 30, the corrected layout 1
  // and the window colours 2 and 3.
  EXPECT_NE(file.find("\r\nNEWDIR\r\n\r\n30\r\n1\r\n2\r\n3\r\n"), std::string::npos);
}

TEST_F(EditorsInTerminal, TitleLogoReadsAsItsHeadAndLines) {
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu("F5"));
  ExpectRows(5, {"  TITEL-LOGO", "", "  Rahmenform    ► ◄", "",
                 "        ┌───┐ ╔═══╗ ╓───╖ ╒═══╕ █▀▀▀█ ░░░░░ _____ ╓───┐ ┌───╖",
                 "    0   │ 1 │ ║ 2 ║ ║ 3 ║ │ 4 │ █ 5 █ ░ 6 ░   7   ║ 8 │ │ 9 ║",
                 "        └───┘ ╚═══╝ ╙───╜ ╘═══╛ █▄▄▄█ ░░░░░ _____ ╚═══╛ ╘═══╝"});
  Field("2");
  ExpectRows(8, {"  Rahmenfarbe   ►   ◄", "",
                 " 000  001  002  003  004  005  006  007  008  009  010  011  012  013  014"
                 "  015"});
  Field("31");
  ExpectRows(9, {"  Schriftfarbe  ►   ◄", "",
                 " 000  001  002  003  004  005  006  007  008  009  010  011  012  013  014"
                 "  015"});
  Field("30");
  // Logo lines fill rows 12 to 21, ten of 72 cells; the blank row 22 shows that they end there.
  // They are quoted with > and <, also the first one, which is typed into next.
  ExpectRows(11, {"  Titel-Logo", "  >" + Blanks(72) + "<"});
  EXPECT_EQ(t.Row(21), "  >" + Blanks(72) + "<");
  EXPECT_EQ(t.Row(22), "");
  EXPECT_EQ(t.Row(23), "  ESC=ABBRUCH / RETURN=ZEILE BEENDEN");
  Field("SOFTWARE | VERSAND");
  t.Keys("Escape");
  ExpectMenuAgain();
  EXPECT_EQ(t.Bells(), 0);
}

TEST_F(EditorsInTerminal, PaymentTypesReadAsTheirScreen) {
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu("F7"));
  ExpectRows(5, {"  ZAHLUNGSARTEN UND KOSTEN", "",
                 "  Versand-  Hot-  Versandbezeichnung                             Versand-",
                 "  art Nr.   key                                                  kosten", "",
                 "      1     ► ◄   >                                            < >     <",
                 "      2     > <   >                                            < >     <",
                 "      3     > <   >                                            < >     <",
                 "      4     > <   >                                            < >     <",
                 "      5     > <   >                                            < >     <", "",
                 "  Auslandsbestellungen annehmen ? (J/N)  > <                     >     <", "",
                 "  Der Hotkey muß ein in Versandbezeichnung vorkommendes Zeichen sein.",
                 "  Wird kein Hotkey gewünscht darf ein Leerzeichen stehen.",
                 "  Für Versandbezeichnung gibt es zwei reservierte Worte die im Velkora-",
                 "  programm Eingabefunktionen aufrufen.",
                 "  1. reservierte Wort (BANKEINZUG)  welches eine Kontodateneingabe steuert.",
                 "  2. reservierte Wort (KREDITKARTE) welches eine Karten-Nr.Eingabe steuert."});
  Field("b");
  Field("(BANKEINZUG) Lastschrift");
  // The screen demands a hotkey that occurs in the name. After b and this name the hotkey field is
  // in hand again and holds the name's first character, the bracket.
  ASSERT_TRUE(
      t.WaitForRow(10, "      1     ►(◄   >(BANKEINZUG) Lastschrift                    < >     <"));
  // Past the hotkey and the name to the costs, where the decimal comma of 12,50 is shown as a
  // point.
  Returns(2);
  Field("12,50");
  ASSERT_TRUE(
      t.WaitForRow(10, "      1     >(<   >(BANKEINZUG) Lastschrift                    < >12.50<"));
  // Four shipping rows are left with three fields each: 4 * 3 = 12 RETURNs lead to the question
  // about orders from abroad.
  Returns(12);
  Field("x");
  // An answer other than J or N turns into N and the field stays in hand. This and the refused
  // hotkey b are the two bells counted at the end.
  ASSERT_TRUE(
      t.WaitForRow(16, "  Auslandsbestellungen annehmen ? (J/N)  ►N◄                     >     <"));
  Returns(2);
  ExpectMenuAgain();
  EXPECT_EQ(t.BellsAfterWaiting(2), 2);
}

TEST_F(EditorsInTerminal, SampleAddressReadsAsItsScreen) {
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu("F8"));
  ExpectRows(5,
             {"  MUSTERADRESSE", "", "  Nunner     ►        ◄", "  Name       >" + Blanks(30) + "<",
              "  Straße     >" + Blanks(30) + "<", "  PLZ./Ort   >" + Blanks(30) + "<",
              "  Telefon    >" + Blanks(30) + "<", "  Geburtstag >" + Blanks(10) + "<"});
  // One RETURN for each of the six fields in rows 7 to 12; an address left empty is accepted.
  Returns(6);
  ExpectMenuAgain();
}

TEST_F(EditorsInTerminal, MediaMenuReadsAsItsPages) {
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu("F9"));
  ExpectRows(5, {"  DATENTRÄGERMENÜ MIT STAFFELPREISE", "", "  Anzahl Preisstaffelungen  ► ◄"});
  Field("2");
  // Two tiers give two rows, but the first is passed over: the quantity is asked from tier 2 on.
  // The 10 typed there later stands right-aligned in its five cells.
  ExpectRows(8, {"  Staffel 1............ ab  >     < Stück",
                 "  Staffel 2............ ab  ►     ◄ Stück"});
  Field("10");
  ExpectRows(18, {"  HD-Zuschlag für 3½ Zoll   ►     ◄", "  HD-Zuschlag für 5¼ Zoll   >     <"});
  Field("1,5");
  Field("");
  ASSERT_TRUE(t.WaitForRow(24, "  ALLE EINGABEN OK ?  (J/N)"));
  EXPECT_EQ(t.Row(9), "  Staffel 2............ ab  >   10< Stück");
  t.Keys("J");
  ExpectRows(5, {"  DATENTRÄGER-BEZEICHNUNGEN", "", "  ►" + Blanks(44) + "◄"});
  EXPECT_EQ(t.Row(17),
            "  In diesen Zeilen werden die Datenträgernamen und -arten definiert. Es muß");
  EXPECT_EQ(t.Row(22),
            "  auch die Bezeichnungen  (3½), (5¼), (3.5) oder (5.25) eine Bewandtnis, denn");
  EXPECT_EQ(t.Row(23), "  danach wird die entsprechende Farbenpalette ausgewählt.");
  Field("3½ Zoll HD (BUNT)");
  // The names take rows 7 to 16, ten fields, so nine are left empty after the first.
  Returns(9);
  ASSERT_TRUE(t.WaitForRow(24, "  ALLE EINGABEN OK ?  (J/N)"));
  t.Keys("J");
  // Prices are asked under the name just typed. With only one medium named, its two tier prices
  // are the last input before the menu.
  ExpectRows(5, {"  STAFFELPREISE ZU: 3½ Zoll HD (BUNT)", "", "",
                 "  Staffel 1............ ab        Stück = ►     ◄ DM/Stück",
                 "  Staffel 2............ ab     10 Stück = >     < DM/Stück", ""});
  Field("2");
  Field("1,8");
  ExpectMenuAgain();
}

TEST_F(EditorsInTerminal, DiskColoursReadAsTwoLists) {
  ASSERT_NO_FATAL_FAILURE(OpenFromMenu("F10"));
  const std::string emptyRow = "  >" + Blanks(20) + "<            >" + Blanks(20) + "<";
  ExpectRows(5, {"  DISKETTENFARBEN", "",
                 "  Farben für 5¼ Zoll Disketten      Farben für 3½ Zoll Disketten", "",
                 "  ►" + Blanks(20) + "◄            >" + Blanks(20) + "<", emptyRow});
  EXPECT_EQ(t.Row(18), emptyRow);
  Field("rot");
  // Two lists of ten rows, 9 to 18, make 20 fields: one typed and 19 passed over.
  Returns(19);
  ExpectMenuAgain();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitForEnd());
  // The colour typed in small letters is stored in capitals. The file is read after the program
  // has ended, so nothing can still change it.
  EXPECT_NE(t.ReadFile("VA004D17.DAT").find("\r\nROT\r\n"), std::string::npos);
}

}  // namespace
