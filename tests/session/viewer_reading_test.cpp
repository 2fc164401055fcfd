// The catalogue viewer as a reader uses it, on the headless display: the search across all texts
// and its list of hits, n and N across texts, the reader's Linux keys beside the key table's,
// the box of the search words, and the print's word of where it went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/settings.h"
#include "viewer/view_screen.h"
#include "viewer_session.h"

namespace {

using namespace viewer_test;

// The demo's texts that hold "Maus": SPIELE once (line 36), GRAFIK twice (lines 6 and 44).
void SearchAllFor(ViewerSession& viewer, const char* word) {
  viewer.Type("/").Type(word).Press(keys::kEnter).Press(keys::kEnter).Press(keys::kEnter);
}

class ViewerReading : public ViewerSession {};

TEST_F(ViewerReading, SearchAcrossAllTextsListsEveryHitAndOpensOneAtItsLine) {
  BuildDemo(session_);
  SearchAllFor(*this, "mAUS");
  EXPECT_FALSE(View());
  EXPECT_TRUE(session_.RowTrimmed(1).starts_with(" Suche: mAUS")) << session_.Screen();
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("3 Treffer in 2 Texten")) << session_.Screen();
  struct Hit {
    const char* title;
    const char* line;
    const char* text;
  };
  const Hit kHits[] = {
      {"Spiele: Action, Denkspi", "36", "Spinne. Mit Maus- und Tastatursteuerung"},
      // The word stands too far right for the list: the part before it is left out.
      {"Grafik und Malen", "6", "..len wir eine VGA-Karte und eine Maus."},
      {"Grafik und Malen", "44", "Programm"},
  };
  for (int i = 0; i < 3; ++i) {
    std::string row = session_.Row(2 + i);
    SCOPED_TRACE(row);
    EXPECT_TRUE(row.starts_with(std::string(" ") + kHits[i].title));
    EXPECT_NE(row.find(std::string(" ") + kHits[i].line + "  " + kHits[i].text), std::string::npos);
  }
  EXPECT_EQ(session_.Attribute(2, 1), kReaderCurrentAttribute);
  EXPECT_EQ(session_.Attribute(3, 1), kReaderTextAttribute);
  EXPECT_EQ(session_.RowTrimmed(5), "");
  // RETURN on the second hit opens GRAFIK at line 6.
  Press(keys::Extended(keys::kDown)).Press(keys::kEnter);
  EXPECT_FALSE(View());
  EXPECT_TRUE(session_.RowTrimmed(1).starts_with(" Grafik und Malen")) << session_.Screen();
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("Satz: 6")) << session_.Screen();
  int row = RowOf("Programme empfehlen wir eine VGA-Karte und eine Maus.");
  ASSERT_GT(row, 1);
  EXPECT_EQ(session_.Attribute(row, 1), kReaderCurrentAttribute);
  // n: line 44 of the same text; n again: no text after GRAFIK holds the word.
  Type("n");
  EXPECT_FALSE(View());
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("Satz: 44")) << session_.Screen();
  Type("n");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Die Suchworte kommen ab hier nicht mehr vor.")) << session_.Screen();
  // N twice: back to line 6, then into the text before, SPIELE at line 36.
  Press(keys::kEnter).Type("NN");
  EXPECT_FALSE(View());
  EXPECT_TRUE(session_.RowTrimmed(1).starts_with(" Spiele: Action")) << session_.Screen();
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("Satz: 36")) << session_.Screen();
  // ESC: back to the list; ESC: the bar; the words stay for the next search.
  Press(keys::kEscape);
  EXPECT_FALSE(View());
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("3 Treffer in 2 Texten")) << session_.Screen();
  Press(keys::kEscape).Type("/");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Wort1  > mAUS ")) << session_.Screen();
}

TEST_F(ViewerReading, SearchFromAMenuAndWordsThatStandNowhere) {
  BuildDemo(session_);
  Type("a");  // the rubric menu
  SearchAllFor(*this, "Xyzzy");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Die Suchworte kommen in keinem Text vor.")) << session_.Screen();
  Press(keys::kEnter);
  EXPECT_FALSE(View());
  EXPECT_GT(RowOf("Freizeit: Spiele und Grafik"), 0) << session_.Screen();  // the menu again
}

// The message of a search without hits stands on the screen the search started from: neither
// the words box nor the progress box is left behind it, in a menu as in a text.
TEST_F(ViewerReading, NoHitsMessageLeavesNoBoxOfTheSearchBehind) {
  BuildDemo(session_);
  for (bool inText : {false, true}) {
    script_.clear();
    if (inText) {
      OpenInfo();
    } else {
      Type("a");
    }
    SearchAllFor(*this, "Xyzzy");
    EXPECT_FALSE(View());
    EXPECT_TRUE(OnScreen("Die Suchworte kommen in keinem Text vor.")) << session_.Screen();
    EXPECT_FALSE(OnScreen("Suchworte (bis zu drei")) << session_.Screen();
    EXPECT_FALSE(OnScreen("Suche in allen Texten")) << session_.Screen();
    EXPECT_GT(RowOf(inText ? "Wer wir sind" : "Freizeit: Spiele und Grafik"), 0)
        << session_.Screen();
  }
}

// n in a text with no hit after the current line goes on in the texts that follow in the menus.
TEST_F(ViewerReading, NextHitGoesOnInTheFollowingTexts) {
  BuildDemo(session_);
  OpenInfo();
  Type("n");  // no words yet: n asks for them
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Suchworte (bis zu drei, je bis 30 Zeichen)")) << session_.Screen();
  Type("maus").Press(keys::kEnter).Press(keys::kEnter).Press(keys::kEnter);
  EXPECT_FALSE(View());
  EXPECT_TRUE(session_.RowTrimmed(1).starts_with(" Spiele: Action")) << session_.Screen();
  EXPECT_TRUE(session_.RowTrimmed(1).ends_with("Satz: 36")) << session_.Screen();
  // ESC goes back one level: to the file menu from which INFO was opened.
  Press(keys::kEscape);
  EXPECT_FALSE(View());
  EXPECT_GT(RowOf("│ Preisliste, Staffelpreise"), 0) << session_.Screen();
}

TEST_F(ViewerReading, ReaderKeysOfALinuxReader) {
  BuildDemo(session_);
  struct Case {
    const char* name;
    std::vector<Key> keys;
    const char* shown;  // a text of the screen afterwards
  };
  using namespace keys;
  const std::vector<Case> kCases = {
      {"q leads back to the file menu", {Char('q')}, "│ Preisliste, Staffelpreise"},
      {"/ asks for the words of the search across texts", {Char('/')}, "Wort1  >"},
      {"F1 names the Linux keys", {F(1)}, "LEER/b Seite weiter/zurück, g/G Textanfang/-ende"},
      {"F1 names n and N", {F(1)}, "n/N nächster/voriger Treffer"},
      {"F1 names Ctrl-L and Ctrl-Z", {F(1)}, "^L neu zeichnen, ^Z anhalten (weiter mit fg)"},
      {"Ctrl-Z without a terminal changes nothing", {Char(26)}, "Satz: 1"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    script_.clear();
    OpenInfo();
    for (Key key : test.keys) Press(key);
    EXPECT_FALSE(View());
    EXPECT_TRUE(OnScreen(test.shown)) << session_.Screen();
  }
}

// The box of the search words keeps its right border on every row, whatever the words are.
TEST_F(ViewerReading, SearchWordsBoxKeepsItsFrame) {
  BuildDemo(session_);
  const std::string full(30, 'W');
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // the last one stays in its field
  };
  const Case kCases[] = {
      {"no words", {""}},
      {"one full word", {full}},
      {"three full words", {full, full, full}},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    script_.clear();
    OpenInfo();
    Press(keys::F(5));
    for (std::size_t i = 0; i < test.typed.size(); ++i) {
      Type(test.typed[i]);
      if (i + 1 < test.typed.size()) Press(keys::kEnter);
    }
    EXPECT_FALSE(View());
    // The frame stands one row above the box's heading and three columns before it.
    int top = RowOf("Suchworte (bis zu drei") - 1;
    ASSERT_GT(top, 0) << session_.Screen();
    std::string heading = session_.Row(top + 1);
    int left = static_cast<int>(Cp(heading.substr(0, heading.find("Suchworte"))).size()) - 2;
    int right = left + 51;
    for (int row = top; row <= top + 8; ++row) {
      std::string cell = Cp437ToUtf8(std::string(1, static_cast<char>(Video().At(row, right).character)));
      std::string expected = row == top ? "╗" : row == top + 8 ? "╝" : "║";
      EXPECT_EQ(cell, expected) << "row " << row << "\n" << session_.Screen();
      // Nothing of the text below shows inside the box.
      for (int column = left + 1; column < right; ++column) {
        int attribute = session_.Attribute(row, column);
        EXPECT_TRUE(attribute == kMessageAttribute || attribute == 0x70)
            << "row " << row << " column " << column;
      }
    }
  }
}

TEST_F(ViewerReading, PrintNamesWhereTheTextWentAndRefusesAnEmptyText) {
  BuildDemo(session_);
  PlatformIni().printerCommand = "true";
  OpenInfo();
  Press(keys::F(4));
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Der Text ist gedruckt: true")) << session_.Screen();
  PlatformIni().printerCommand.clear();
  session_.WriteFile(KatOf("INFO"), "");
  EXPECT_FALSE(View());
  EXPECT_TRUE(OnScreen("Der Text ist leer; es gibt nichts zu drucken.")) << session_.Screen();
  EXPECT_FALSE(session_.FileExists("LPT1.PRN"));
}

}  // namespace

// F1 in the menus: every key's description starts in the same column of the help box.
TEST_F(ViewerReading, MenuHelpDescriptionsStandInOneColumn) {
  BuildDemo(session_);
  Press(keys::Extended(keys::kF1));
  EXPECT_FALSE(View());
  auto columnOf = [&](const std::string& text) {
    int row = RowOf(text);
    if (row == 0) return -1;
    std::string line = session_.Row(row);
    std::string before = line.substr(0, line.find(text));
    int cells = 0;  // code points before the text
    for (char c : before)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++cells;
    return cells;
  };
  int first = columnOf("im Menübalken wählen");
  EXPECT_GT(first, 0) << session_.Screen();
  for (const char* text : {"im Menü wählen", "Menü öffnen, Eintrag lesen", "den Eintrag mit",
                           "in allen Texten suchen", "eine Ebene zurück", "Balken, Einträge",
                           "im Menübalken wie ESC", "neu zeichnen, anhalten"})
    EXPECT_EQ(columnOf(text), first) << text << "\n" << session_.Screen();
}

// The keys a Linux user leaves a program with ask at the bar as ESC does: J ends the viewer.
TEST_F(ViewerReading, QF10AndCtrlCAtTheBarAskToLeave) {
  BuildDemo(session_);
  for (Key key : {keys::Char('q'), keys::Char('Q'), keys::Char(3), keys::Extended(keys::kF10)}) {
    SCOPED_TRACE(static_cast<int>(key.character) * 256 + key.scan);
    script_.clear();
    Press(key);
    EXPECT_FALSE(View());
    EXPECT_TRUE(OnScreen("Den Katalog verlassen? (J/N)")) << session_.Screen();
    Type("j");
    EXPECT_TRUE(View());
    EXPECT_TRUE(viewerReturned_);
  }
}
