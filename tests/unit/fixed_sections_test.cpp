/*
 * Builds the catalogue's sections 8 to 12 in memory and compares them with the exact bytes
 * expected. The fixture writes the sections into one string and splits it into 33 records, which
 * the tests address by position: 0 to 15 keys, 16 to 21 menus and texts, 22 to 30 print masks, 31
 * the logo, 32 the disk map. A record added or removed therefore shifts the indexes behind it.
 * Some tests also look at the global tables, or change them before writing, so the session must be
 * in place first.
 */
#include "catalogue_build/fixed_sections.h"

#include <gtest/gtest.h>

#include <numeric>

#include "catalogue_format/catalogue_decoder.h"
#include "catalogue_build/text_conversion.h"
#include "session.h"
#include "parameter_set/parameters.h"

namespace {

class FixedSections : public ::testing::Test {
 protected:
  // Sections 8 to 12 as records, in file order.
  std::vector<std::string> Records() {
    std::string file;
    WriteFixedSections(file);
    // Receives whatever follows the last complete record; anything left there means that a record
    // was not ended.
    std::string rest;
    auto records = SplitRecords(file, &rest);
    EXPECT_EQ(rest, "");
    EXPECT_EQ(records.size(), 16u + 6 + 9 + 1 + 1);
    // A wrong count is reported above without stopping the test, so the list is brought to 33 to
    // keep the fixed indexes within bounds.
    records.resize(33);
    return records;
  }
  // Size of a run of records in the file: their bytes plus one for the end of each record.
  static std::size_t Length(const std::vector<std::string>& records, std::size_t first,
                            std::size_t count) {
    std::size_t length = 0;
    for (std::size_t i = first; i < first + count; ++i) length += records[i].size() + 1;
    return length;
  }

  // The masks checked below end in this currency, so another one would change both their text and
  // their lengths.
  Session session_;  // Currency "DM"
};

TEST_F(FixedSections, SectionLengths) {
  auto records = Records();
  EXPECT_EQ(Length(records, 0, 16), 79u);
  EXPECT_EQ(Length(records, 16, 6), 1701u);
  EXPECT_EQ(Length(records, 22, 9), 268u);
  const std::size_t maskLengths[] = {29, 3, 56, 53, 34, 28, 20, 20, 25};
  for (std::size_t i = 0; i < 9; ++i)
    EXPECT_EQ(records[22 + i].size() + 1, maskLengths[i]) << "mask " << i + 1;
}

// A record is a key's character, its scan code and then its label. Keys without a character begin
// with 0, as in 0, 59, "F1". KeyTable counts from 1, so record 0 belongs to entry 1.
TEST_F(FixedSections, KeyTable) {
  auto records = Records();
  const std::string expected[] = {
      Bytes({13, 0}) + "RETURN", Bytes({27, 0}) + "ESC", Bytes({0, 71, 174}),
      Bytes({0, 79, 175}),       Bytes({0, 73, 30}),     Bytes({0, 81, 31}),
      Bytes({0, 72, 24}),        Bytes({0, 80, 25}),     Bytes({0, 132, 17}),
      Bytes({0, 118, 16}),       Bytes({0, 59}) + "F1",  Bytes({0, 62}) + "F4",
      Bytes({0, 63}) + "F5",     Bytes({0, 64}) + "F6",  Bytes({74, 0}) + "JA",
      Bytes({78, 0}) + "NEIN",
  };
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(Show(records[i]), Show(expected[i])) << "key " << i + 1;
    EXPECT_EQ(KeyTable[i + 1], expected[i]) << "key " << i + 1;
  }
}

TEST_F(FixedSections, FixedMenusAndTexts) {
  auto records = Records();
  EXPECT_EQ(records[16], " @A@NGEBOTE  @B@ESTELLUNG  @P@ROGRAMM  @I@NSTALL  @F@EIERABEND ");
  EXPECT_EQ(records[16].size(), 63u);
  EXPECT_EQ(
      Show(records[17]),
      Show(Cp("AAbsender eingeben|DDatenträgerart wählen|ZZahlungsweise  wählen|═|KINFO ") +
           Bytes({16}) + " Kopierpreise|" + Cp("═|11 ") + Bytes({29}) + " Bestellung einladen|22 " +
           Bytes({29}) + " Bestellung bearbeiten|33 " + Bytes({29}) + " Bestellung speichern|44 " +
           Bytes({29}) + " Bestellung drucken|55 " + Bytes({29}) +
           Cp(" Bestellung löschen|═|BINFO ") + Bytes({16}) + " Bestellkosten|"));
  EXPECT_EQ(records[18], "IInlandsbestellung|AAuslandsbestellung|");
  std::string arrow = Bytes({16});
  EXPECT_EQ(Show(records[19]), Show(Bytes({27}) + "0|3Kunden-Nr." + arrow + "|3Name      " + arrow +
                                    Cp("|3Straße+Nr.") + arrow + "|3PLZ. + Ort" + arrow +
                                    "|3Telefonnr." + arrow + "|3Geboren am" + arrow + "|0|"));
  EXPECT_EQ(Show(records[20]),
            Show("  [@F1@]INFO [@F4@]DRUCK [@F5@]WORTE [@F6@]SUCHE [@" + Bytes({17}) + "@][@" +
                 Bytes({30}) + Cp("@][@«@][@") + Bytes({24}) + "@] - [@" + Bytes({25}) +
                 Cp("@][@»@][@") + Bytes({31}) + "@][@" + Bytes({16}) + "@] [@ESC@]ENDE"));
  // The help page: 19 lines of type 2; its rules are 36 characters, a crossing and 33.
  std::string help = records[21];
  // A bar ends each line, so counting bars counts lines.
  EXPECT_EQ(std::count(help.begin(), help.end(), '|'), 19);
  // 72 is the type digit, 70 characters of text and the bar. The rule checked next has the same
  // width: 36 + 1 + 33 = 70.
  EXPECT_EQ(help.substr(0, 72),
            "2Der Textleser benutzt den ganzen Bildschirm entsprechend des aktuellen|");
  EXPECT_NE(help.find("|2" + std::string(36, '\xC4') + "\xD7" + std::string(33, '\xC4') + "|"),
            std::string::npos);
  EXPECT_NE(help.find(Cp("|2ESC      [ESC]   lesen beenden      ║ ^BILD  ") + Bytes({25}) + "  [" +
                      Bytes({16}) + "]     letzte Seite|"),
            std::string::npos);
}

TEST_F(FixedSections, PrintMasksAreShortened) {
  auto records = Records();
  EXPECT_EQ(Show(records[22]), Show(Cp("DATENTRÄGER FÜR PD/SW-KOPIEN")));
  EXPECT_EQ(Show(records[23]), Show(Cp("■ ")));
  EXPECT_EQ(records[27], "ZAHLUNGSWEISE/VERSANDKOSTEN");
  // The 24 blanks of mask 5 become the count byte 24 and a blank.
  EXPECT_EQ(Show(records[26]), Show("  Sonstige Artikel " + Bytes({5, '#', 24, ' '}) + "+ " +
                                    Bytes({6, '#'}) + ".## DM"));
  // Masks 7 and 8 are the same line, so one constant serves both.
  const std::string paymentLine =
      Bytes({254, 32, 92, 2, 42, 32, 92, 32, 32, 43, 32, 6, 35, 46, 35, 35, 32, 68, 77});
  EXPECT_EQ(Show(records[28]), Show(paymentLine));
  EXPECT_EQ(Show(records[29]), Show(paymentLine));
  EXPECT_EQ(Show(records[30]),
            Show("ENDBETRAG" + Bytes({2, 37, 249, 32, 32, 61, 32, 6, 35, 46, 35, 35, 32, 68, 77})));
  // The templates count from 0 and mask 1 is record 22, so template 6 is record 28.
  EXPECT_EQ(Show(OrderFormTemplates[6]), Show(paymentLine));
  // A run is stored as a count byte and the character. Here five # become two bytes and six #
  // become two, which saves 3 + 4 of the 62 characters. That leaves 55, or 56 with the record's
  // end, as in the length table.
  EXPECT_EQ(ExpandRuns(records[24]),
            "  PD/SW-Disketten  ##### * (Staffel ## = ##.##) + ######.## DM");
}

TEST_F(FixedSections, FixedLogoHasTheFixedForm) {
  auto records = Records();
  std::string logo = ExpandRuns(records[31]);
  // Ten lines of 46: the type digit, 44 picture characters and the bar. The slices below rely on
  // this size.
  ASSERT_EQ(logo.size(), 460u);
  const char light = '\xB0', medium = '\xB1';
  for (int line = 1; line <= 10; ++line) {
    std::string text = logo.substr(static_cast<std::size_t>(line - 1) * 46, 46);
    EXPECT_EQ(text.front(), '1') << "line " << line;
    EXPECT_EQ(text.back(), '|') << "line " << line;
    std::string picture = text.substr(1, 44);
    if (line == 1 || line == 10) {
      EXPECT_EQ(picture, std::string(44, light)) << "line " << line;
    } else {
      EXPECT_EQ(picture[41], line >= 3 ? medium : light)
          << "shade right of the caption, line " << line;
    }
    EXPECT_EQ(picture.substr(42), std::string(2, light)) << "line " << line;
    if (line == 4 || line == 7) {
      EXPECT_EQ(picture.substr(22, 19), " " + std::string(17, '-') + " ")
          << "caption rule, line " << line;
    }
    for (char c : picture.substr(0, 22))
      EXPECT_TRUE(c == light || c == medium || c == '\xDB') << "picture character in line " << line;
  }
  EXPECT_EQ(logo.substr(8 * 46 + 1 + 23, 19), std::string(19, medium)) << "shade below the caption";
}

TEST_F(FixedSections, DiskMapPlaceholderHasOneByteMoreThanFiles) {
  struct Case {
    int files;
    std::string record;
  } cases[] = {{0, Bytes({1})}, {3, Bytes({1, 1, 1, 1})}, {300, std::string(301, '\x01')}};
  // The record is sized from FileCount at the time of writing, so the count is set first. No files
  // still gives one byte, and 300 files show that the length may pass 255.
  for (const auto& c : cases) {
    FileCount = c.files;
    std::string file;
    WriteFixedSections(file);
    EXPECT_EQ(Show(SplitRecords(file).back()), Show(c.record)) << c.files << " files";
  }
}

TEST_F(FixedSections, TheSameInEveryBuildWhateverTheParametersHold) {
  std::string first, second;
  WriteFixedSections(first);
  // Changes the parameters between the two builds; the second must not pick up either value.
  InstallParams[1] = "anders";
  LogoLines[4] = "anders";
  WriteFixedSections(second);
  EXPECT_EQ(first, second);
}

}  // namespace
