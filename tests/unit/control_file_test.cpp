#include "catalogue_build/control_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "catalogue_build/text_conversion.h"
#include "catalogue_format/catalogue_decoder.h"
#include "platform/dos/drives.h"
#include "platform/console/video.h"
#include "session.h"
#include "parameter_set/parameters.h"

namespace {

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class ControlFile : public ::testing::Test {
 protected:
  // Runs the phase as the build does and returns the records of the new file.
  std::vector<std::string> Build() {
    EXPECT_TRUE(WriteControlFile());
    std::string rest;
    auto records = SplitRecords(session_.ReadFile("VELKORA.ASS"), &rest);
    EXPECT_EQ(rest, "") << "the file does not end with a terminator";
    return records;
  }
  // Record n (from 1) of the file.
  static std::string RecordAt(const std::vector<std::string>& records, std::size_t n) {
    return n >= 1 && n <= records.size() ? records[n - 1] : "<missing>";
  }

  Session session_;
};

TEST_F(ControlFile, FreshInstallationRecordByRecord) {
  session_.WriteFile("VELKORA.MEN", Cp("──── noch keine Menüs ────\r\n"));
  auto records = Build();
  const std::string blanks30(30, ' ');
  const std::string expected[] = {
      // Section 1
      std::string(8, ' '),
      blanks30,
      blanks30,
      blanks30,
      blanks30,
      std::string(10, ' '),
      blanks30,
      std::string(10, ' '),
      std::string(10, ' '),
      blanks30,
      Bytes({1, 1, 1, 1, 1, 1, 1, 1, 1, 25}),
      Bytes({15}),
      Bytes({18}),
      Bytes({14}),
      Bytes({20}),
      Bytes({27, 40, 115, 49, 54, 46, 54, 55, 72}),
      Bytes({27, 40, 115, 49, 48, 72}),
      Bytes({27, 40, 115, 53, 72}),
      Bytes({27, 40, 115, 49, 48, 72}),
      // Section 2
      "",
      "",
      Bytes({32, 111, 79, 47, 0, 0, 0, 0, 0}),
      Repeat("   |", 4),
      Repeat("   |", 6),
      "",
      "",
      "",
      "",
      "",
      // Section 3: no menus
      Bytes({0}),
      "",
      // Section 4
      "",
      "",
      // Section 5
      "",
      Bytes({0}),
      Bytes({0}),
      Bytes({0, 0}),
      Bytes({0, 0}),
      // Section 6
      "",
      Bytes({0, 0}),
      Bytes({0, 0}),
      Bytes({0, 0}),
      Bytes({0, 0}),
      Bytes({0, 0}),
      Bytes({0, 0}),
      // Section 7
      Repeat(Bytes({49, 2, 72, 32, 124}), 10),
      Bytes({0}),
      Bytes({0}),
      Bytes({0}),
  };
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(Show(RecordAt(records, i + 1)), Show(expected[i])) << "record " << i + 1;
  // Sections 8 to 12 follow: 16 + 6 + 9 + 1 + 1 records, ending with the placeholder.
  EXPECT_EQ(records.size(), std::size(expected) + 33);
  EXPECT_EQ(Show(records.back()), Show(Bytes({1})));
  EXPECT_EQ(ForeignCost, " 0.00");
  EXPECT_TRUE(DecodeControlFile(session_.ReadFile("VELKORA.ASS")).complete);
}

TEST_F(ControlFile, ProgressLinesStandBelowEachOtherInTheBuildColours) {
  SetColour(14, 5);
  Build();
  const char* lines[] = {"  [VELKORA.ASS] wird gesichert und neu geschrieben...",
                         "  Kunden-Adresse...",
                         "  Velkora-Parameter...",
                         "  Rubriken- und Dateimenüs...",
                         "  Farbenmenü...",
                         "  Diskettenmenü...",
                         "  Zahlungsmenüs...",
                         "  Titellogo..."};
  for (int row = 1; row <= 8; ++row)
    EXPECT_EQ(session_.RowTrimmed(row), lines[row - 1]) << "row " << row;
  EXPECT_EQ(session_.RowTrimmed(9), "");
  EXPECT_EQ(session_.Attribute(4, 3), 5 * 16 + 14);
  EXPECT_EQ(session_.CursorRow(), 9);
}

TEST_F(ControlFile, SectionOneIs277BytesWhateverTheAddressHolds) {
  const std::array<std::string, 6> addresses[] = {
      {"", "", "", "", "", ""},
      {"12345678", std::string(30, 'N'), std::string(30, 'S'), std::string(30, 'O'),
       std::string(30, 'T'), "01.01.1970"},
      {std::string(40, '9'), std::string(45, 'x'), Cp("Straße 1"), "24103 Kiel", "0431",
       "1.1.70 und mehr"},
  };
  for (const auto& address : addresses) {
    for (int i = 0; i < 6; ++i) SampleAddress[i] = address[i];
    Build();
    std::string file = session_.ReadFile("VELKORA.ASS");
    auto records = SplitRecords(file);
    std::size_t length = 0;
    for (int i = 0; i < 19; ++i) length += records[i].size() + 1;
    EXPECT_EQ(length, 277u) << address[1];
    EXPECT_EQ(records[1], FixedWidth(address[1], 30)) << address[1];
  }
}

TEST_F(ControlFile, CatalogueParametersAreTrimmedCutAndInCapitals) {
  InstallParams[1] = "   Katalog Ausgabe 3/2026   " + std::string(20, 'x');
  InstallParams[2] = Cp(" velkoräXYZ");
  InstallParams[8] = std::string(80, 'K');
  InstallParams[9] = "          ";
  InstallParams[10] = "Kopf   ";
  InstallParams[18] = "   Name/Firma " + std::string(40, '.');
  InstallParams[19] = Cp("Straße/Nr.  ");
  InstallParams[20] = "PLZ./Ort";
  auto records = Build();
  EXPECT_EQ(RecordAt(records, 20), "Katalog Ausgabe 3/2026   " + std::string(12, 'x'));
  EXPECT_EQ(Show(RecordAt(records, 21)), Show(Cp("VELKORÄ")));
  EXPECT_EQ(LabelPrefix, Cp("VELKORÄ"));
  EXPECT_EQ(RecordAt(records, 23), "   " + std::string(74, 'K') + "|   |   Kopf|   |");
  EXPECT_EQ(RecordAt(records, 25), ("Name/Firma " + std::string(40, '.')).substr(0, 35));
  EXPECT_EQ(RecordAt(records, 26), "");
  EXPECT_EQ(Show(RecordAt(records, 27)), Show(Cp("Straße/Nr.  ")));
  EXPECT_EQ(RecordAt(records, 28), "");
  EXPECT_EQ(RecordAt(records, 29), "PLZ./Ort");
}

TEST_F(ControlFile, TitleScreenSettingsWithDefaultsAndLayouts) {
  struct Case {
    const char *character, *background, *layout, *dealer, *orderer;
    std::string bytes;
  } cases[] = {
      {"", "", "", "", "", Bytes({32, 111, 79, 47, 0, 0, 0, 0, 0})},
      {"░", "31", "3", "1", "7", Bytes({176, 31, 31, 127, 11, 3, 4, 3, 47})},
      {"x", "1", "1", "2", "3", Bytes({'x', 1, 47, 63, 3, 17, 4, 17, 47})},
      {"#", "127", "2", "4", "2", Bytes({'#', 127, 79, 47, 3, 17, 38, 17, 4})},
      {"# ", "128", "4", "8", "0", Bytes({'#', 111, 79, 47, 11, 3, 38, 3, 4})},
      {" ", "0", "5", "-1", "99", Bytes({32, 111, 79, 47, 0, 0, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    InstallParams[3] = Cp(c.character);
    InstallParams[4] = c.background;
    InstallParams[5] = c.layout;
    InstallParams[6] = c.dealer;
    InstallParams[7] = c.orderer;
    auto records = Build();
    EXPECT_EQ(Show(RecordAt(records, 22)), Show(c.bytes))
        << c.character << " " << c.background << " layout " << c.layout << " colours " << c.dealer
        << ", " << c.orderer;
  }
}

// The records of section 5 and the following sections sit behind section 3 of a build without
// menus: section 4 is records 32 and 33, section 5 starts at 34.
constexpr std::size_t kMediaList = 34;

TEST_F(ControlFile, MediaInRowsTwoAndFiveWithTwoTiers) {
  PriceTiers[0] = "2";
  PriceTiers[1] = "    1";
  PriceTiers[2] = "   10";
  PriceTiers[10] = " 0.50";
  PriceTiers[11] = " 1.05";
  MediaNames[2] = {"3,5\" DD", " 1.50", " 1.05", "99.99"};
  MediaNames[5] = {"5,25\" HD", " 0.10", "", " 7.00"};
  auto records = Build();
  const std::string expected[] = {" 3,5\" DD| 5,25\" HD|",
                                  Bytes({2}),
                                  Bytes({2}),
                                  Bytes({0, 50}),
                                  Bytes({1, 5}),
                                  "1",
                                  "10",
                                  Bytes({1, 50}),
                                  Bytes({1, 5}),
                                  Bytes({0, 10}),
                                  Bytes({0, 0}),
                                  ""};
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(Show(RecordAt(records, kMediaList + i)), Show(expected[i]))
        << "section 5, record " << i + 1;
  EXPECT_FLOAT_EQ(MediaPrices[2][1], 0.10f);
}

TEST(AmountBytes, WholeUnitsThenHundredths) {
  struct Case {
    const char* amount;
    int units, hundredths;
  } cases[] = {
      {" 1.50", 1, 50}, {" 0.10", 0, 10},    {"99.99", 99, 99}, {"", 0, 0},
      {" 5.00", 5, 0},  {"5", 0, 5},         {"12.50", 12, 50}, {" 7.5", 7, 5},
      {"-3.50", 0, 50}, {"999.99", 254, 99}, {"1.999", 1, 254}, {"x.50", 0, 50},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Show(AmountBytes(c.amount)), Show(Bytes({c.units, c.hundredths})))
        << '"' << c.amount << '"';
}

TEST_F(ControlFile, PaymentMenuAndCosts) {
  ShipHotkeys = {"", "N", "V", "X", "", "B"};
  ShipNames = {"", "Nachnahme", "Vorkasse", "", "", "Bar bei Abholung"};
  ShipCosts = {"", " 8.50", " 5.00", " 1.00", "5", ""};
  ForeignOrders = "J";
  ForeignCost = "12.50";
  auto records = Build();
  const std::size_t payments = kMediaList + 5;
  EXPECT_EQ(Show(RecordAt(records, payments)),
            Show("NNachnahme" + std::string(35, ' ') + Cp(" » ") + " 8.50 DM|" + "VVorkasse" +
                 std::string(36, ' ') + Cp(" » ") + " 5.00 DM|" + "B" +
                 FixedWidth("Bar bei Abholung", 44) + Cp(" » ") + " DM|"));
  const std::string costs[] = {Bytes({12, 50}), Bytes({8, 50}), Bytes({5, 0}),
                               Bytes({1, 0}),   Bytes({0, 5}),  Bytes({0, 0})};
  for (std::size_t i = 0; i < std::size(costs); ++i)
    EXPECT_EQ(Show(RecordAt(records, payments + 1 + i)), Show(costs[i]))
        << "section 6, record " << i + 2;
  EXPECT_EQ(ForeignCost, "12.50");
}

TEST_F(ControlFile, ForeignOrdersRefusedWritesNoCostAndSavesIt) {
  ForeignOrders = "N";
  ForeignCost = " 7.50";
  auto records = Build();
  EXPECT_EQ(Show(RecordAt(records, kMediaList + 6)), Show(Bytes({0, 0})));
  SaveParameters();
  ClearParameters();
  LoadParameters();
  EXPECT_EQ(ForeignCost, " 0.00");
  EXPECT_EQ(ForeignOrders, "N");
}

TEST_F(ControlFile, ColourListsSkipEmptyElements) {
  DiskColors[1] = "rot";
  DiskColors[11] = "blau";
  DiskColors[13] = "  ";
  auto records = Build();
  EXPECT_EQ(RecordAt(records, 32), " rot|");
  EXPECT_EQ(RecordAt(records, 33), " blau|   |");
}

TEST_F(ControlFile, TitleLogoIsShortenedAndItsNumbersComeInReverseOrder) {
  LogoLines[1] = "3";
  LogoLines[2] = "14";
  LogoLines[3] = "15";
  LogoLines[4] = "Hallo-----";
  LogoLines[13] = std::string(80, '=');
  auto records = Build();
  std::string logo = Bytes({49, 72, 97, 108, 108, 111, 5, 45, 2, 62, 32, 124}) +
                     Repeat(Bytes({49, 2, 72, 32, 124}), 8) + Bytes({49, 2, 72, 61, 124});
  EXPECT_EQ(Show(RecordAt(records, kMediaList + 12)), Show(logo));
  EXPECT_EQ(Show(RecordAt(records, kMediaList + 13) + RecordAt(records, kMediaList + 14) +
                 RecordAt(records, kMediaList + 15)),
            Show(Bytes({15, 14, 3})));
}

TEST_F(ControlFile, DamagedParametersNeverPutATerminatorInsideARecord) {
  const std::string terminator = Bytes({255});
  InstallParams[3] = terminator;
  InstallParams[4] = "-5";
  InstallParams[5] = "1e99";
  SampleAddress[1] = "Name" + terminator;
  LogoLines[1] = "300";
  LogoLines[2] = "-7";
  LogoLines[3] = std::string(400, '9');
  LogoLines[4] = terminator + terminator + terminator;
  PriceTiers[0] = "12";
  for (int t = 1; t <= 9; ++t) PriceTiers[t] = std::to_string(t);
  PriceTiers[10] = "255.255";
  MediaNames[1] = {"Disk", "300", "-1", "254.999"};
  DiskColors[1] = terminator;
  auto records = Build();
  auto decoded = DecodeControlFile(session_.ReadFile("VELKORA.ASS"));
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(Show(RecordAt(records, 2)), Show(FixedWidth("Name ", 30)));
  EXPECT_EQ(Show(RecordAt(records, 22).substr(0, 2)), Show(Bytes({32, 111})));
  // T above 9 counts as 9: 9 tier texts and 9 prices of the one medium.
  EXPECT_EQ(Show(RecordAt(records, kMediaList + 2)), Show(Bytes({9})));
  EXPECT_EQ(Show(RecordAt(records, kMediaList + 3)), Show(Bytes({254, 254})));
  EXPECT_EQ(RecordAt(records, kMediaList + 4 + 9), "9");
  EXPECT_EQ(Show(RecordAt(records, kMediaList + 14)), Show(Bytes({254, 99})));
  EXPECT_EQ(Show(RecordAt(records, kMediaList + 15)), Show(Bytes({0, 0})));
  EXPECT_EQ(Show(RecordAt(records, kMediaList + 16)), Show(Bytes({254, 99})));
  std::size_t logoNumbers = kMediaList + 5 + 9 + 9 + 7 + 1;
  EXPECT_EQ(Show(RecordAt(records, logoNumbers) + RecordAt(records, logoNumbers + 1) +
                 RecordAt(records, logoNumbers + 2)),
            Show(Bytes({254, 0, 254})));
}

TEST_F(ControlFile, AVerticalBarInAHandEditedValueBecomesABlankInEveryList) {
  // Each case puts a "|" into one value of a hand-edited parameter file; the list it goes into
  // keeps exactly its entries.
  struct Case {
    const char* place;
    std::function<void()> edit;
    std::size_t record;
    std::string expected;
  };
  const std::string logoPadding(72 - 5, ' ');
  const Case kCases[] = {
      {"medium name",
       [] {
         MediaNames[1] = {"Med|ium"};
         MediaNames[2] = {"Disk|"};
       },
       kMediaList, " Med ium| Disk |"},
      {"payment name and hotkey",
       [] {
         ShipHotkeys[1] = "|";
         ShipNames[1] = "Nachnahme|Kostenlos";
         ShipCosts[1] = " 8|50";
       },
       kMediaList + 5, " " + FixedWidth("Nachnahme Kostenlos", 44) + Cp(" » ") + " 8 50 DM|"},
      {"disk colour", [] { DiskColors[11] = "SCHWARZ|WEISS"; }, 33, " SCHWARZ WEISS|"},
      {"head line", [] { InstallParams[9] = "|Kopf|"; }, 23, "   |    Kopf |   |   |"},
      {"foot line", [] { InstallParams[17] = "Fu|ss"; }, 24, Repeat("   |", 5) + "   Fu ss|"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.place);
    ClearParameters();
    test.edit();
    auto records = Build();
    EXPECT_TRUE(DecodeControlFile(session_.ReadFile("VELKORA.ASS")).complete);
    EXPECT_EQ(Show(RecordAt(records, test.record)), Show(test.expected));
  }
  ClearParameters();
  MediaNames[1] = {"Med|ium"};
  MediaNames[2] = {"Disk|"};
  EXPECT_EQ(Show(RecordAt(Build(), kMediaList + 1)), Show(Bytes({2}))) << "two media, as listed";

  ClearParameters();
  LogoLines[4] = "Lo|go";
  LogoLines[13] = std::string(80, '|');
  auto records = Build();
  std::string logo = ExpandRuns(RecordAt(records, kMediaList + 12));
  EXPECT_EQ(std::count(logo.begin(), logo.end(), '|'), 10) << Show(logo);
  EXPECT_EQ(Show(logo.substr(0, 74)), Show("1Lo go" + logoPadding + "|"));
  EXPECT_EQ(Show(logo.substr(logo.size() - 74)), Show("1" + std::string(72, ' ') + "|"));
}

TEST_F(ControlFile, TwoBuildsAreByteIdenticalAndTheSecondBacksUpTheFirst) {
  session_.WriteFile("VELKORA.MEN",
                     Cp("═\r\nINFO     I Info\r\n═\r\n         A Alles\r\nINFO     X Nochmal\r\n"));
  FileCount = 2;
  FileTable[1] = {"INFO", "001", " 3"};
  FileTable[2] = {"TOOLS", "002", " 1"};
  InstallParams[2] = "velkora";
  MediaNames[1] = {"DD", " 1.00"};
  PriceTiers[0] = "1";
  ForeignOrders = "N";
  ForeignCost = " 3.00";
  Build();
  std::string first = session_.ReadFile("VELKORA.ASS");
  Build();
  EXPECT_EQ(Show(session_.ReadFile("VELKORA.ASS")), Show(first));
  EXPECT_EQ(Show(session_.ReadFile("VELKORA.BAK")), Show(first));
  EXPECT_EQ(Show(SplitRecords(first).back()), Show(Bytes({1, 1, 1})));
}

TEST_F(ControlFile, WithoutAPreviousFileTheOldBackupStays) {
  session_.WriteFile("VELKORA.BAK", "old backup");
  Build();
  EXPECT_EQ(session_.ReadFile("VELKORA.BAK"), "old backup");
  EXPECT_TRUE(session_.FileExists("VELKORA.ASS"));
}

TEST_F(ControlFile, AFileThatCannotBeWrittenCompletelyIsReportedByName) {
  session_.WriteFile("VELKORA.ASS", "previous file");
  // A program drive with room for the backup but not for the new file.
  MountDrive('C', std::make_unique<FolderDrive>(session_.Folder(), 1000));
  session_.Press(keys::kEnter);
  bool written = true;
  session_.Call([&] { written = WriteControlFile(); });
  EXPECT_FALSE(written);
  EXPECT_EQ(session_.ReadFile("VELKORA.BAK"), "previous file");
  EXPECT_NE(session_.Screen().find(
                "FEHLER: C:\\VELKORA.ASS konnte nicht vollständig geschrieben werden!"),
            std::string::npos)
      << session_.Screen();
  for (const char* line :
       {"  Ursache: Datenträger voll.", "  Die vorige Fassung ist in C:\\VELKORA.ASS erhalten."})
    EXPECT_NE(session_.Screen().find(line), std::string::npos) << line << "\n" << session_.Screen();
  EXPECT_EQ(session_.ReadFile("VELKORA.ASS"), "previous file");
  EXPECT_EQ(session_.Keys().Remaining(), 0u) << "the message waits for a key";
  EXPECT_EQ(session_.Beeps(), 1);
}

}  // namespace
