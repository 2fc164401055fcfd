/*
 * Checks the table that sets each source text beside its KAT file: sizes, records, bytes saved and
 * percentage. ShowComparisonTable is driven through a Session whose keys are queued beforehand,
 * and the result is read from the screen, from LPT1.PRN or from the output of a print command. The
 * table is built from the global FileTable and FileCount, which a test fills either by a real
 * conversion or by hand. ComparisonLine is also tested alone, for the layout of a single line.
 */
#include "catalogue_build/comparison_table.h"

#include <gtest/gtest.h>

#include "catalogue_build/text_conversion.h"
#include "platform/host/settings.h"
#include "platform/console/video.h"
#include "session.h"

namespace {

// 7 + 2 + 20 = 29 bytes with the line ends, the source size in kExampleLine. The KAT file has 16,
// so 13 are saved, and 13 / 29 is 44.83 percent.
const std::string kThreeLines = "Titel\r\n\r\n====          Ende\r\n";
const char* kHeading =
    " (Quelle········Länge) = (Ziel·····Länge) :  Sätze  : gekürzte Bytes = Prozent";
const char* kExampleLine =
    " (INFO    .TXT     29) = (001.KAT     16) :      3  :             13 =  44.83";

// A build that has converted the three-line example as INFO, the cursor at row 4.
void ConvertExample(Session& s) {
  s.WriteFile("INFO.TXT", kThreeLines);
  SetColour(14, 5);
  s.Call([] { ConvertTextFiles(); });
}

TEST(ComparisonTable, OnTheScreenShowsTheExampleLineFieldByField) {
  Session s;
  ConvertExample(s);
  // 7 is refused with a beep, 1 chooses the screen, and RETURN answers the prompt below the table.
  s.Type("7").Type("1").Press(keys::kEnter);
  s.Call(ShowComparisonTable);
  EXPECT_EQ(s.Beeps(), 1);  // 7 is not a choice
  const char* rows[] = {
      "Möchten Sie eine Vergleichstabelle haben ?",
      "",
      "              ( 0 ) = Nein",
      "              ( 1 ) = Ja, auf Bildschirm",
      "              ( 2 ) = Ja, auf Drucker",
      "",
      kHeading,
      "═══════════════════════════════════════════════════════════════════════════════",
      kExampleLine,
      "",
      "Weiter mit RETURN...",
      "-------------------------------------------------------------------------------",
  };
  for (int i = 0; i < 12; ++i) EXPECT_EQ(s.RowTrimmed(4 + i), rows[i]) << "row " << 4 + i;
  EXPECT_EQ(std::string(kExampleLine).size(), 77u);
  EXPECT_EQ(s.CursorRow(), 16);
  EXPECT_FALSE(s.FileExists("LPT1.PRN"));
}

TEST(ComparisonTable, OnThePrinterAppendsCodePage437LinesToLpt1Prn) {
  Session s;
  ConvertExample(s);
  // Keys for two rounds, since the table is called for twice to show that the second is appended
  // to the first.
  s.Type("2").Press(keys::kEnter).Type("2").Press(keys::kEnter);
  s.Call(ShowComparisonTable);
  // CD is the double line in code page 437. The example line is plain ASCII and needs no
  // conversion.
  std::string table =
      Cp(kHeading) + "\r\n" + std::string(79, '\xCD') + "\r\n" + kExampleLine + "\r\n";
  EXPECT_EQ(Show(s.ReadFile("LPT1.PRN")), Show(table));
  // The heading would stand here if the table also went to the screen.
  EXPECT_EQ(s.RowTrimmed(10), "");
  EXPECT_EQ(s.RowTrimmed(11), "Weiter mit RETURN...");
  EXPECT_EQ(s.RowTrimmed(12), std::string(79, '-'));
  s.Call(ShowComparisonTable);
  EXPECT_EQ(Show(s.ReadFile("LPT1.PRN")), Show(table + table));
}

TEST(ComparisonTable, APrintCommandReceivesTheTableAsUtf8) {
  Session s;
  ConvertExample(s);
  std::string out = (s.Folder() / "gedruckt.txt").string();
  PlatformIni().printerCommand = "tee " + out;
  s.Type("2").Press(keys::kEnter);
  s.Call(ShowComparisonTable);
  // The command gets UTF-8 with a bare LF, unlike the CR LF of the printer file.
  EXPECT_EQ(s.ReadFile("gedruckt.txt"), std::string(kHeading) + "\n" +
                                            "═══════════════════════════════════════════════"
                                            "════════════════════════════════\n" +
                                            kExampleLine + "\n");
  EXPECT_FALSE(s.FileExists("LPT1.PRN"));
}

TEST(ComparisonTable, ChoiceZeroShowsNoTableAndNoReturnPrompt) {
  Session s;
  ConvertExample(s);
  s.Type("0");
  s.Call(ShowComparisonTable);
  EXPECT_EQ(s.RowTrimmed(9), "");
  EXPECT_EQ(s.RowTrimmed(10), std::string(79, '-'));
  EXPECT_EQ(s.RowTrimmed(11), "");
  // No RETURN was queued, and the choice itself was read: nothing waits and nothing is left over.
  EXPECT_EQ(s.Keys().Remaining(), 0u);
}

TEST(ComparisonTable, WithoutFilesTheHeadingAndThePromptStillShow) {
  Session s;
  // Without a conversion before it, the cursor has to be put on row 4 by hand for the rows to
  // agree.
  Locate(4, 1);
  s.Type("1").Press(keys::kEnter);
  s.Call(ShowComparisonTable);
  EXPECT_EQ(s.RowTrimmed(10), kHeading);
  EXPECT_EQ(s.RowTrimmed(11).substr(0, 3), "═");
  EXPECT_EQ(s.RowTrimmed(12), "");
  EXPECT_EQ(s.RowTrimmed(13), "Weiter mit RETURN...");
}

TEST(ComparisonTable, ALongTableScrollsTheScreen) {
  Session s;
  for (int n = 1; n <= 30; ++n) {
    // ZeroPad4 gives four digits and substr(1) drops the first: 7 becomes "0007", then "007".
    FileTable[n] = {"F" + std::to_string(n), ZeroPad4(n).substr(1), " 1"};
  }
  FileCount = 30;
  Locate(4, 1);
  s.Type("1").Press(keys::kEnter);
  s.Call(ShowComparisonTable);
  // Thirty lines and the heading exceed the 25 rows, so the last file ends up in row 21 with the
  // prompt below it.
  EXPECT_EQ(s.RowTrimmed(21).substr(0, 16), " (F30     .TXT  ");
  EXPECT_EQ(s.RowTrimmed(22), "");
  EXPECT_EQ(s.RowTrimmed(23), "Weiter mit RETURN...");
  EXPECT_EQ(s.RowTrimmed(24), std::string(79, '-'));
  EXPECT_EQ(s.RowTrimmed(25), "");
}

TEST(ComparisonLine, FieldsForSizesNamesAndOverflow) {
  // The two edge cases are an empty source, which gives 0.00 instead of a division by zero, and a
  // number wider than its field. 1234567 has seven digits for six places, so it is printed whole
  // behind a % and pushes the rest of the line to the right.
  struct Case {
    const char* what;
    std::string name;
    std::size_t sourceBytes;
    std::size_t targetBytes;
    const char* count;
    const char* line;
  } cases[] = {
      {"half as long", "ABC", 200, 100, " 7",
       " (ABC     .TXT    200) = (001.KAT    100) :      7  :            100 =  50.00"},
      {"eight-character name", "ANGEBOTE", 50, 50, " 2",
       " (ANGEBOTE.TXT     50) = (001.KAT     50) :      2  :              0 =   0.00"},
      {"empty source", "LEER", 0, 0, " 0",
       " (LEER    .TXT      0) = (001.KAT      0) :      0  :              0 =   0.00"},
      {"KAT larger than its source", "TABS", 10, 12, " 1",
       " (TABS    .TXT     10) = (001.KAT     12) :      1  :             -2 = -20.00"},
      {"source too large for its field", "GROSS", 1234567, 1000, " 5000",
       " (GROSS   .TXT %1234567) = (001.KAT   1000) :   5000  :         %1233567 =  99.92"},
  };
  for (const auto& c : cases) {
    Session s;
    // The sizes come from the files on disk, so their content does not matter; name, number and
    // count come from the table entry.
    s.WriteFile(c.name + ".TXT", std::string(c.sourceBytes, 'x'));
    s.WriteFile("001.KAT", std::string(c.targetBytes, 'y'));
    FileTable[1] = {c.name, "001", c.count};
    FileCount = 1;
    EXPECT_EQ(ComparisonLine(1), c.line) << c.what;
  }
}

}  // namespace
