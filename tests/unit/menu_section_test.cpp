/*
 * Checks how a menu source becomes the menu section of a catalogue. The tests fill a global file
 * table, put a VELKORA.MEN into the session's folder, let WriteMenuSection turn it into a string
 * and compare that with records built by hand. The records run in a fixed order: the menu count,
 * all rubric titles, then for each menu its entry count, its entry texts, the link of its title
 * and one link per entry. A link is a byte holding the file's number, the bare name where no
 * number can be given, or empty. Warnings gather in the global ControlFileWarnings.
 */
#include "catalogue_build/menu_section.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "platform/text/cp437.h"
#include "session.h"

namespace {

// Records joined with their terminators.
std::string Records(std::initializer_list<std::string> records) {
  std::string out;
  // The terminator follows the last record too, so an empty record still shows as a lone byte 255.
  for (const std::string& record : records) out += record + Bytes({255});
  return out;
}

// A menu source line: name field (columns 1 to 8), hotkey in column 10, text from column 12.
std::string Line(const std::string& name, const std::string& hotkey, const std::string& text) {
  // Line("INFO", "I", "Info") gives "INFO", five blanks, "I", a blank and "Info": the name is
  // padded to column 8, column 9 is blank, and so the hotkey lands in column 10.
  return FixedWidth(name, 8) + " " + hotkey + " " + text + "\r\n";
}

// Opens a menu. The next line that is neither blank nor a rule gives the title, the lines after it
// the entries.
const std::string kStart = Cp("══════════════════\r\n");

class MenuSection : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table counts from 1, and the index is the number a link stores: SPIELE is linked as byte
    // 2. FileCount has to agree with the rows filled.
    FileCount = 3;
    FileTable[1] = {"INFO", "001", " 10"};
    FileTable[2] = {"SPIELE", "002", " 20"};
    FileTable[3] = {"TOOLS", "003", " 30"};
    ControlFileWarnings.clear();
  }
  // Replaces the menu source on each call but leaves ControlFileWarnings alone, so a test that
  // compares warnings after a second call must clear them first.
  std::string Section(const std::string& menuSource) {
    session_.WriteFile("VELKORA.MEN", menuSource);
    std::string file;
    WriteMenuSection(file);
    return file;
  }

  // The warnings gathered, one line each, as UTF-8.
  static std::string Warnings() {
    std::string lines;
    for (const std::string& line : ControlFileWarnings) lines += Cp437ToUtf8(line) + "\n";
    return lines;
  }

  Session session_;
};

TEST_F(MenuSection, EightLineExample) {
  std::string source = kStart + Line("INFO", "I", "Informationen zum Angebot") +
                       Line("PREISE", "P", "Preisliste") + Line("", "-", "") +
                       Line("SPIELE", "S", "Spiele") + kStart + Line("", "A", "Anwendungen") +
                       Line("TOOLS", "T", "Werkzeuge");
  // Two menus: the first has three entries, whose links follow that of its title INFO (1): PREISE
  // is in no table row and stays a name, the separator has an empty link, SPIELE is 2. The second
  // title has no name, so its link is empty before the 3 of TOOLS.
  EXPECT_EQ(Show(Section(source)),
            Show(Records({Bytes({2}), "IInformationen zum Angebot|AAnwendungen|", Bytes({3}),
                          "PPreisliste|-|SSpiele|", Bytes({1}), "PREISE", "", Bytes({2}),
                          Bytes({1}), "TWerkzeuge|", "", Bytes({3})})));
  EXPECT_EQ(MenuCount, 2);
  EXPECT_EQ(session_.RowTrimmed(1), "  Rubriken- und Dateimenüs...");
}

TEST_F(MenuSection, EntryRules) {
  struct Case {
    const char* what;
    std::string entry;       // the one entry line of menu 1, after a title line
    std::string text, link;  // what it becomes
  } cases[] = {
      {"small letters do not match", Line("info", "I", "Info"), "IInfo|", "info"},
      {"bare file name", "INFO\r\n", "|", ""},
      {"ten characters", "INFO     X\r\n", "X|", Bytes({1})},
      {"eleven characters", "INFO     X \r\n", "X|", Bytes({1})},
      {"marker keeps its text", Line("INFO", "@", "Hinweis @fett@"), "@Hinweis @fett@|", ""},
      {"minus separator", Line("INFO", "-", "Text"), "-|", ""},
      {"equals separator", Line("INFO", "=", "Text"), "=|", ""},
      {"rule separator", Line("INFO", Cp("─"), "x"), Cp("─|"), ""},
      {"double rule separator", Line("", Cp("═"), ""), Cp("═|"), ""},
      {"triple bar separator", Line("", Cp("≡"), ""), Cp("≡|"), ""},
      {"bullet separator", Line("", Cp("∙"), ""), Cp("∙|"), ""},
      {"middle dot separator", Line("", Cp("·"), ""), Cp("·|"), ""},
      {"square separator", Line("", Cp("■"), ""), Cp("■|"), ""},
      {"name trimmed both sides", "  TOOLS  W Werkzeuge\r\n", "WWerkzeuge|", Bytes({3})},
      {"text cut to 67", Line("", "L", std::string(80, 'l')), "L" + std::string(66, 'l') + "|", ""},
      {"terminator byte becomes a blank", Line("", "T", "a" + Bytes({255}) + "b"), "Ta b|", ""},
  };
  for (const auto& c : cases) {
    // The title line must come first, or the entry under test would itself be taken as the title.
    std::string section = Section(kStart + Line("", "T", "Titel") + c.entry);
    EXPECT_EQ(Show(section), Show(Records({Bytes({1}), "TTitel|", Bytes({1}), c.text, "", c.link})))
        << c.what;
  }
}

TEST_F(MenuSection, RubricTitleIsCutTo41AndLinkedLikeAnEntry) {
  // The 41 characters include the hotkey: "S" and 40 of the 60 letters are kept. The 67 of an
  // entry are counted the same way.
  std::string section = Section(kStart + Line("SPIELE", "S", std::string(60, 's')));
  EXPECT_EQ(
      Show(section),
      Show(Records({Bytes({1}), "S" + std::string(40, 's') + "|", Bytes({0}), "", Bytes({2})})));
}

TEST_F(MenuSection, LinesOutsideMenusAndRuleLinesLeaveNoTrace) {
  // A rule character in column 1 makes the whole line a comment, while the same character in
  // column 10 is a separator entry. The blank line after the menu start does not become the title
  // either.
  std::string source = Line("INFO", "V", "vor dem ersten Menü") + "\r\n" +
                       Cp("──── Kommentar\r\n") + kStart + "\r\n" + Line("", "T", "Titel") +
                       Cp("─────\r\n") + "\r\n" + Line("INFO", "I", "Info") + Cp("─\r\n") +
                       Line("TOOLS", "W", "Werkzeuge");
  EXPECT_EQ(Show(Section(source)),
            Show(Records({Bytes({1}), "TTitel|", Bytes({2}), "IInfo|WWerkzeuge|", "", Bytes({1}),
                          Bytes({3})})));
}

TEST_F(MenuSection, TwoMenuStartsInARowMakeAnEmptyMenuWithoutRubric) {
  std::string section = Section(kStart + kStart + Line("", "T", "Titel"));
  // The rubric record holds one title for two menus, as a menu without a title adds no text and no
  // bar there. Its count, texts and title link are still written.
  EXPECT_EQ(Show(section),
            Show(Records({Bytes({2}), "TTitel|", Bytes({0}), "", "", Bytes({0}), "", ""})));
}

TEST_F(MenuSection, AVerticalBarInAMenuTextBecomesABlank) {
  // The bar ends each text within a record, so one inside a text would split it in two. "Info |
  // Preise" keeps its length, with three blanks in the middle.
  std::string source = kStart + Line("", "R", "Rubrik|eins") + Line("INFO", "I", "Info | Preise");
  EXPECT_EQ(
      Show(Section(source)),
      Show(Records({Bytes({1}), "RRubrik eins|", Bytes({1}), "IInfo   Preise|", "", Bytes({1})})));
}

TEST_F(MenuSection, AMenuKeepsTwentyEntries) {
  std::string source = kStart + Line("", "T", "Titel");
  // Hotkeys run from A to Y; the entries A to T stay and the last five are dropped.
  for (int i = 1; i <= 25; ++i)
    source += Line("TOOLS", std::string(1, static_cast<char>('A' + i - 1)), "Eintrag");
  std::string expectedTexts;
  for (int i = 1; i <= 20; ++i)
    expectedTexts += std::string(1, static_cast<char>('A' + i - 1)) + "Eintrag|";
  std::string expected = Records({Bytes({1}), "TTitel|", Bytes({20}), expectedTexts, ""});
  for (int i = 1; i <= 20; ++i) expected += Records({Bytes({3})});
  EXPECT_EQ(Show(Section(source)), Show(expected));
}

TEST_F(MenuSection, LineEndsOfLfAloneMakeOneLine) {
  // Without a CR the INFO line is still part of the menu start, which leaves one menu with neither
  // title nor entries.
  std::string section = Section(Cp("═══\n") + "INFO     I Info\n");
  EXPECT_EQ(Show(section), Show(Records({Bytes({1}), "", Bytes({0}), "", ""})));
  // Ctrl-Z ends the source.
  section = Section(kStart + Line("", "T", "Titel") + Bytes({26}) + Line("INFO", "I", "Info"));
  EXPECT_EQ(Show(section), Show(Records({Bytes({1}), "TTitel|", Bytes({0}), "", ""})));
}

// Read by the DOS rules as ever, but the dealer learns why the menus are not what was written.
TEST_F(MenuSection, AMenuSourceWrittenOnLinuxIsReadAsEverWithAWarning) {
  std::string section = Section(Cp("═══\n") + "INFO     I Info\n");
  EXPECT_EQ(Show(section), Show(Records({Bytes({1}), "", Bytes({0}), "", ""})));
  EXPECT_EQ(Warnings(),
            "  WARNUNG: [VELKORA.MEN] hat Zeilen, die nur mit LF enden (ohne CR)!\n"
            "           Sie gelten mit der folgenden Zeile als eine Zeile.\n");

  ControlFileWarnings.clear();
  // Columns are counted in bytes. The UTF-8 rule takes three, so "Komm" ends the name field at
  // column 8, "n" in column 10 is the hotkey and "ar" from column 12 the text: "nar|". The UTF-8
  // menu start has only six bytes, too short to reach the hotkey.
  section = Section(kStart + "\xE2\x94\x80 Kommentar\r\n" + Line("INFO", "I", "Info") +
                    "\xE2\x95\x90\xE2\x95\x90\r\n" + Line("TOOLS", "T", "Tools"));
  // The UTF-8 rule line is the menu's title line, the UTF-8 menu start an empty separator.
  EXPECT_EQ(Show(section), Show(Records({Bytes({1}), "nar|", Bytes({3}), "IInfo||TTools|",
                                         "\xE2\x94\x80 Komm", Bytes({1}), "", Bytes({3})})));
  // The name's three UTF-8 bytes are shown here as the code page 437 characters they stand for,
  // encoded in UTF-8 again by Warnings().
  EXPECT_EQ(Warnings(),
            "  WARNUNG: [VELKORA.MEN] ist UTF-8: Umlaute, ═- und ─-Zeilen stimmen nicht!\n"
            "           Mit F6 bearbeitet, wird sie in Codepage 437 gespeichert.\n"
            "  WARNUNG: [\xCE\x93\xC3\xB6\xC3\x87 Komm] in [VELKORA.MEN] ist keine umgeformte "
            "Datei!\n");
  // The gathered lines are in code page 437, one byte per character, so their size is their width
  // in columns.
  for (const std::string& warning : ControlFileWarnings) EXPECT_LE(warning.size(), 79u);

  // Umlauts in UTF-8 alone, in a menu whose structure is ASCII.
  ControlFileWarnings.clear();
  Section(kStart + Line("INFO", "I", "F\xC3\xBCr K\xC3\xA4ufer"));
  EXPECT_EQ(Warnings(),
            "  WARNUNG: [VELKORA.MEN] ist UTF-8: Umlaute, ═- und ─-Zeilen stimmen nicht!\n"
            "           Mit F6 bearbeitet, wird sie in Codepage 437 gespeichert.\n");

  // The demo's menu source, written the DOS way, is warned of nothing.
  ControlFileWarnings.clear();
  std::ifstream demo(std::filesystem::path(VELKORA_SOURCE_DIR) / "demo" / "VELKORA.MEN",
                     std::ios::binary);
  Section(std::string(std::istreambuf_iterator<char>(demo), {}));
  // Only these two warnings are ruled out, since names in the demo that are not in the fixture's
  // table may bring others.
  EXPECT_EQ(Warnings().find("LF"), std::string::npos) << Warnings();
  EXPECT_EQ(Warnings().find("UTF-8"), std::string::npos) << Warnings();
}

TEST_F(MenuSection, AMissingOrUnreadableMenuSourceGivesZeroMenusWithAWarning) {
  std::string file;
  // Called directly because Section() would create the file whose absence is tested.
  WriteMenuSection(file);
  EXPECT_EQ(Show(file), Show(Records({Bytes({0}), ""})));
  EXPECT_EQ(Warnings(), "  WARNUNG: [VELKORA.MEN] fehlt - der Katalog hat keine Menüs!\n");

  ControlFileWarnings.clear();
  // A directory of that name exists but cannot be read as a file, which gives a different warning
  // with its cause.
  std::filesystem::create_directory(session_.Folder() / "VELKORA.MEN");
  file.clear();
  WriteMenuSection(file);
  EXPECT_EQ(Show(file), Show(Records({Bytes({0}), ""})));
  EXPECT_EQ(Warnings(),
            "  WARNUNG: [VELKORA.MEN] ist nicht lesbar - der Katalog hat keine Menüs!\n"
            "           Ursache: keine Datei (ein Verzeichnis oder Gerät).\n");
}

TEST_F(MenuSection, MenusBeyondFifteenAreDroppedWithAWarning) {
  std::string source;
  // Each menu has a title only, so it adds three records: a count of 0, no texts and an empty
  // title link. The two menus too many share one warning.
  for (int m = 1; m <= 17; ++m) source += kStart + Line("", "M", Cp("Menü ") + std::to_string(m));
  std::string section = Section(source);
  std::string rubrics, menus;
  for (int m = 1; m <= 15; ++m) {
    rubrics += Cp("MMenü ") + std::to_string(m) + "|";
    menus += Records({Bytes({0}), "", ""});
  }
  EXPECT_EQ(Show(section), Show(Records({Bytes({15}), rubrics}) + menus));
  EXPECT_EQ(Warnings(),
            "  WARNUNG: mehr als 15 Menüs in [VELKORA.MEN] - die weiteren entfallen!\n");
}

TEST_F(MenuSection, AFileNumberedFrom255IsLinkedByItsNameWithAWarning) {
  FileCount = 260;
  // Fills the table up to 260 so that both sides of the limit exist. Byte 255 is the record
  // terminator and cannot serve as a link: F254 becomes byte 254, F255 stays a name.
  for (int f = 4; f <= 260; ++f) FileTable[f] = {"F" + std::to_string(f), "", " 1"};
  std::string section =
      Section(kStart + Line("F254", "A", "Letzte") + Line("F255", "B", "Zu weit"));
  EXPECT_EQ(Show(section),
            Show(Records({Bytes({1}), "ALetzte|", Bytes({1}), "BZu weit|", Bytes({254}), "F255"})));
  EXPECT_EQ(Warnings(),
            "  WARNUNG: [F255] ist Datei 255 - Menüverweise gehen nur bis Datei 254!\n");
}

TEST_F(MenuSection, ANameThatNoConvertedFileHasIsWarnedOfOnce) {
  // PREISE is used twice but warned of once, and "info" counts as unknown because case matters.
  // SPIELE stands on a marker line, which takes no link and brings no warning.
  std::string section = Section(kStart + Line("INFO", "I", "Info") + Line("PREISE", "P", "Preise") +
                                Line("info", "K", "Klein") + Line("PREISE", "Q", "Nochmal") +
                                Line("SPIELE", "@", "Marke") + Line("", "-", ""));
  EXPECT_EQ(Show(section),
            Show(Records({Bytes({1}), "IInfo|", Bytes({5}), "PPreise|KKlein|QNochmal|@Marke|-|",
                          Bytes({1}), "PREISE", "info", "PREISE", "", ""})));
  EXPECT_EQ(Warnings(),
            "  WARNUNG: [PREISE] in [VELKORA.MEN] ist keine umgeformte Datei!\n"
            "  WARNUNG: [info] in [VELKORA.MEN] ist keine umgeformte Datei!\n");
}

}  // namespace
