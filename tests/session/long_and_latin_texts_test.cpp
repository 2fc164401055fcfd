// Texts as a dealer writes them on Linux, through F3: a paragraph on one line is wrapped into
// records instead of cut; a Latin-1 or Windows-1252 text gives the letters it holds; a DOS text
// keeps its cut and is named; what each text lost or had replaced stands in the build's report.
#include <algorithm>
#include <sstream>

#include "catalogue_build/build_report.h"
#include "catalogue_build/kat_record.h"
#include "catalogue_build/text_conversion.h"
#include "catalogue_format/run_length.h"
#include "demo_catalogue.h"
#include "diskette_images.h"
#include "platform/console/keyboard.h"
#include "platform/text/cp437.h"
#include "session.h"

namespace {

// The decoded texts of a KAT file's records.
std::vector<std::string> Records(const std::string& kat) {
  std::vector<std::string> rows;
  std::size_t from = 0;
  for (std::size_t end = kat.find('\xFF'); end != std::string::npos;
       from = end + 1, end = kat.find('\xFF', from))
    rows.push_back(ExpandRuns(std::string_view(kat).substr(from, end - from)));
  return rows;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A line of numbered words (their order shows) of exactly columns characters.
std::string Line(std::size_t columns) {
  std::string line;
  for (int word = 0; line.size() < columns; ++word) {
    if (!line.empty()) line += ' ';
    line += "w" + std::to_string(word) + "xxxxxx";
  }
  line.resize(columns);
  if (line.back() == ' ') line.back() = 'z';  // as wide as asked: no blank at its end
  return line;
}

// Converts the texts of the session's folder (RETURN at the notices) and returns the notices.
std::vector<std::string> Convert(Session& session) {
  ResetBuildReport();
  session.Press(keys::kEnter, 3);
  bool converted = false;
  session.Call([&] { converted = ConvertTextFiles(); });
  EXPECT_TRUE(converted);
  std::vector<std::string> notices;
  for (const std::string& notice : BuildNotices()) notices.push_back(Cp437ToUtf8(notice));
  return notices;
}

std::string KatOf(const Session& session, const std::string& name) {
  for (int n = 1; n <= FileCount; ++n)
    if (FileTable[n][0] == name) return session.ReadFile(FileTable[n][1] + ".KAT");
  ADD_FAILURE() << name << " not converted";
  return {};
}

}  // namespace

TEST(LongLines, ALinuxTextIsWrappedAndKeepsEveryWordInOrder) {
  const std::string word100(100, 'W');
  const std::vector<std::string> lines = {Line(79), Line(80), Line(81), Line(215),
                                          "vor " + word100 + " nach", "\tEingerueckt " + Line(90)};
  std::string source;
  for (const std::string& line : lines) source += line + "\n";
  Session session;
  session.WriteFile("LANG.TXT", source);
  std::vector<std::string> notices = Convert(session);
  EXPECT_TRUE(notices.empty()) << notices.front();
  const std::vector<std::string> records = Records(KatOf(session, "LANG"));
  std::vector<std::string> stored, written;
  for (const std::string& record : records) {
    EXPECT_LE(record.size(), kKatColumns) << record;
    EXPECT_TRUE(record.empty() || record.back() != ' ') << record;
    for (std::string& word : Words(record)) stored.push_back(word);
  }
  for (const std::string& line : lines)
    for (std::string& word : Words(line)) written.push_back(word);
  // The 100-character word is broken at column 80: its two parts stand one after the other.
  auto at = std::find(written.begin(), written.end(), word100);
  ASSERT_NE(at, written.end());
  at = written.insert(written.erase(at), word100.substr(0, 80));
  written.insert(at + 1, word100.substr(80));
  EXPECT_EQ(stored, written);
  // 79 and 80 fit one record; 81 and 215 go on in further ones, as do the long word's line and
  // the indented one (whose continuation has no indentation).
  ASSERT_GE(records.size(), 10u);
  EXPECT_EQ(records[0], lines[0]);
  EXPECT_EQ(records[1], lines[1]);
  EXPECT_EQ(records[2] + " " + records[3], lines[2]);
  EXPECT_EQ(records[4] + " " + records[5] + " " + records[6], lines[3]);
  EXPECT_EQ(records[7], "vor");
  EXPECT_EQ(records[8], word100.substr(0, 80));
  EXPECT_EQ(records[9], word100.substr(80) + " nach");
  EXPECT_EQ(records[10].substr(0, 8), std::string(8, ' '));
  EXPECT_NE(records[11][0], ' ');
  EXPECT_EQ(FileTable[1][2], " " + std::to_string(records.size()));
}

TEST(LongLines, ADosTextKeepsItsCutAndIsNamedWithTheCountOfCutLines) {
  const std::vector<std::string> lines = {"kurz", Line(81), std::string(70, 'x') + "\t\tweg",
                                          Line(80) + "     ", Line(215)};
  std::string source, expected;
  for (const std::string& line : lines) {
    source += line + "\r\n";
    expected += KatRecord(line);
  }
  Session session;
  session.WriteFile("VERSAND.TXT", source);
  std::vector<std::string> notices = Convert(session);
  EXPECT_EQ(Show(KatOf(session, "VERSAND")), Show(expected));
  // Blanks beyond column 80 are no loss; the TABs push "weg" beyond it.
  EXPECT_EQ(notices,
            std::vector<std::string>{"VERSAND.TXT: 3 Zeilen über 80 Zeichen gekürzt (erste: Zeile 2)"});
}

TEST(LongLines, RecordsPastFiveThousandAreNamedInEveryKindOfText) {
  std::string dos, linux;
  for (int i = 0; i < 4999; ++i) {
    dos += "Zeile\r\n";
    linux += "Zeile\n";
  }
  dos += "vorletzte\r\nletzte\r\nmehr\r\n";
  linux += Line(215) + "\nmehr\n";  // three records, of which two are past 5000, and one more
  Session session;
  session.WriteFile("DOS.TXT", dos);
  session.WriteFile("LINUX.TXT", linux);
  std::vector<std::string> notices = Convert(session);
  std::sort(notices.begin(), notices.end());
  EXPECT_EQ(notices, (std::vector<std::string>{"DOS.TXT: 2 Zeilen nach Satz 5000 nicht übernommen",
                                               "LINUX.TXT: 3 Zeilen nach Satz 5000 nicht übernommen"}));
  EXPECT_EQ(Records(KatOf(session, "DOS")).size(), 5000u);
  EXPECT_EQ(Records(KatOf(session, "LINUX")).back(), Line(215).substr(0, Line(215).rfind(' ', 80)));
}

TEST(LatinTexts, EachCharacterSetGivesTheLettersAReaderOfTheSetExpects) {
  struct Case {
    const char* what;
    std::string source;
    std::string kat;
    const char* notice;  // nothing: no notice
  } cases[] = {
      {"Latin-1", "Gr\xF6\xDF" "e, \xC4pfel, \xFC" "ber\n",
       "Gr\x94\xE1" "e, \x8Epfel, \x81" "ber\xFF", "LATIN.TXT: als Latin-1 gelesen"},
      {"Latin-1 with CR LF and a sign code page 437 lacks", "Stra\xDF" "e \xA9 1990\r\n",
       "Stra\xE1" "e (C) 1990\xFF", "LATIN.TXT: als Latin-1 gelesen, 1 Zeichen ersetzt"},
      {"Windows-1252 with quotes, dash and euro",
       "\x84Sch\xF6ne Gr\xFC\xDF" "e\x93 \x96 ab 5 \x80\n",
       "\"Sch\x94ne Gr\x81\xE1" "e\" - ab 5 EUR\xFF",
       "LATIN.TXT: als Windows-1252 gelesen, 4 Zeichen ersetzt"},
      // Code page 437 with LF only: its umlauts and frames as ever, though a frame's bytes are
      // Latin-1 letters too.
      {"code page 437 with LF only", "\xCD\xCD\xCDTitel\xCD\xCD\xCD\nGr\x94\xE1" "e f\x81r \x84pfel\n",
       Bytes({3, 0xCD}) + "Titel" + Bytes({3, 0xCD}) + "\xFFGr\x94\xE1" "e f\x81r \x84pfel\xFF",
       nullptr},
      // As many runs each way: a tie is code page 437.
      {"a tie", "Gr\xF6\xDF" "e und f\x81r\n", "Gr\xF6\xDF" "e und f\x81r\xFF", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    session.WriteFile("LATIN.TXT", c.source);
    std::vector<std::string> notices = Convert(session);
    EXPECT_EQ(Show(KatOf(session, "LATIN")), Show(c.kat));
    EXPECT_EQ(notices, c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
  }
}

TEST(BuildReport, EachCaseOfTheTextsStandsInTheReportAndInTheLog) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  CopyDemo(session.Folder(), "A:");
  session.WriteFile("LATIN.TXT", "Gr\xF6\xDF" "e\n");
  session.WriteFile("WIN.TXT", "\x84" "Gr\xFC\xDF" "e\x93\n");
  session.WriteFile("VERSAND.TXT", Line(100) + "\r\n");
  session.WriteFile("LANG.TXT", Line(215) + "\n");
  session.WriteFile("VELKORA.MEN", session.ReadFile("VELKORA.MEN") +
                                       Cp("══ Rubrik 4\r\n         N Neu\r\nLATIN    L Latin\r\n"
                                          "WIN      W Win\r\nVERSAND  V Versand\r\nLANG     G Lang\r\n"));
  session.Type("J").Press(keys::F(3)).Type("JJ").Press(keys::kEnter).Type("0");
  session.Press(keys::kEnter);  // diskette 1
  EXPECT_FALSE(session.Run()) << "the script ends at the report";
  const std::vector<std::string> expected = {
      "LATIN.TXT: als Latin-1 gelesen", "WIN.TXT: als Windows-1252 gelesen, 2 Zeichen ersetzt",
      "VERSAND.TXT: 1 Zeile über 80 Zeichen gekürzt (Zeile 1)"};
  std::vector<std::string> notices;
  for (const std::string& notice : BuildNotices()) notices.push_back(Cp437ToUtf8(notice));
  std::vector<std::string> sorted = notices, wanted = expected;
  std::sort(sorted.begin(), sorted.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(sorted, wanted);
  EXPECT_EQ(session.RowTrimmed(5), "  3 Hinweise zu diesem Aufbau:");
  for (std::size_t i = 0; i < notices.size(); ++i)
    EXPECT_EQ(session.RowTrimmed(7 + static_cast<int>(i)), "  " + notices[i]);
  std::string log = session.ReadFile("VELKORA.LOG");
  std::string tail;
  for (const std::string& notice : notices) tail += notice + "\n";
  EXPECT_TRUE(log.ends_with("3 Hinweise:\n" + tail)) << log;
}
