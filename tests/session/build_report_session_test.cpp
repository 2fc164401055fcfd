// The build's report: every notice once more at the end of a build, page by page, and the same
// lines in VELKORA.LOG; a build without notices ends as ever; a folder without the catalogue
// program stops before the first diskette.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "catalogue_build/build_report.h"
#include "catalogue_build/text_conversion.h"
#include "demo_catalogue.h"
#include "diskette_images.h"
#include "platform/console/keyboard.h"
#include "platform/text/cp437.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

// Compared with whole rows from RowTrimmed, so the two leading blanks are part of the expected
// text.
const char* const kLastQuestion = "  Soll VELKORA.EXE gleich aufgerufen werden ?  (J/N)";

// Start, F3, both questions J, no table, RETURN for diskette 1.
void TypeWholeBuild(Session& session) {
  // The keys are queued before Run() starts the program. Run() returns false when the queue runs
  // dry with the program still waiting, which is how the tests below stop at a chosen screen.
  session.Type("J").Press(keys::F(3)).Type("JJ0").Press(keys::kEnter);
}

// getline drops the LF and gives no empty element after a final LF, so the size equals the number
// of lines in the log. A CR would stay in the string.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The notices as UTF-8, as the log holds them.
std::vector<std::string> NoticesUtf8() {
  std::vector<std::string> notices;
  // BuildNotices() takes no session: it tells of the build run last, so a test has to ask before
  // another session builds. The screen texts are code page 437, hence the conversion.
  for (const std::string& notice : BuildNotices()) notices.push_back(Cp437ToUtf8(notice));
  return notices;
}

// The table counts from 1, which leaves 0 free to mean that the name is not in it. Column 0 holds
// the name without .TXT, column 1 the number of its KAT file.
int FileNumberOf(const std::string& name) {
  for (int n = 1; n <= FileCount; ++n)
    if (FileTable[n][0] == name) return n;
  return 0;
}

}  // namespace

TEST(BuildReport, ABuildWithoutNoticesEndsAsEverAndItsLogSaysSo) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  CopyDemo(session.Folder(), "A:");
  TypeWholeBuild(session);
  EXPECT_FALSE(session.Run()) << "the script ends at the last question";
  EXPECT_TRUE(BuildNotices().empty());
  // Rows are counted back from the cursor, since their place on the screen depends on what the
  // build printed before. The cursor waits one row below the question.
  EXPECT_EQ(session.RowTrimmed(session.CursorRow() - 1), kLastQuestion);
  EXPECT_EQ(session.RowTrimmed(session.CursorRow() - 3), "  So das war's...");
  EXPECT_EQ(session.RowTrimmed(session.CursorRow() - 6), "  Der Diskettensatz hat 1 Diskette.");
  std::vector<std::string> log = Lines(session.ReadFile("VELKORA.LOG"));
  ASSERT_EQ(log.size(), 3u);
  // rfind with position 0 can match at the very start only, so this tests the prefix and leaves
  // version and date open.
  EXPECT_EQ(log[0].rfind("VELKORA-SETUP ", 0), 0u) << log[0];
  EXPECT_NE(log[0].find(": Aufbau vom "), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(" Uhr"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "Diskettensatz: 1 Diskette (SONNBERG-01) in Laufwerk (A:)");
  EXPECT_EQ(log[2], "Keine Hinweise.");
  // Asked of the raw file, because the partial checks on log[0] would not notice a CR at its end.
  EXPECT_EQ(session.ReadFile("VELKORA.LOG").find('\r'), std::string::npos) << "LF only";
}

TEST(BuildReport, TheNoticesStandOnceMoreAfterTheLastDisketteAndInTheLog) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  CopyDemo(session.Folder(), "A:");
  // No menu names this text, and that is worth exactly one notice.
  session.WriteFile("NEU1.TXT", "Neu\r\n");
  // A build that appended to the old log would leave five lines instead of the four asserted
  // below.
  session.WriteFile("VELKORA.LOG", "an earlier build's log, a longer one than this build's\n");
  TypeWholeBuild(session);
  EXPECT_FALSE(session.Run()) << "the script ends at the report";
  const int neu = FileNumberOf("NEU1");
  ASSERT_NE(neu, 0);
  // The KAT number is given out during the build, so it is looked up in the table and not written
  // down here.
  const std::string notice = "NEU1.TXT (" + FileTable[neu][1] + ".KAT) steht in keinem Menü";
  ASSERT_EQ(NoticesUtf8(), std::vector<std::string>{notice});
  EXPECT_EQ(session.RowTrimmed(5), "  1 Hinweis zu diesem Aufbau:");
  EXPECT_EQ(session.RowTrimmed(7), "  " + notice);
  EXPECT_EQ(session.RowTrimmed(23), "  Weiter mit RETURN...");
  std::vector<std::string> log = Lines(session.ReadFile("VELKORA.LOG"));
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], "1 Hinweis:");
  EXPECT_EQ(log[3], notice);

  // RETURN: the question of the catalogue program below the phase's last words, the set's
  // lines among them as in a build without notices (the report page covered them at once).
  Session again;
  CopyDemo(again.Folder(), "A:");
  again.WriteFile("NEU1.TXT", "Neu\r\n");
  // The first session's script ran out on the report page, so the build is repeated with one
  // RETURN more.
  TypeWholeBuild(again);
  again.Press(keys::kEnter);
  EXPECT_FALSE(again.Run()) << "the script ends at the last question";
  EXPECT_EQ(again.RowTrimmed(again.CursorRow() - 1), kLastQuestion);
  EXPECT_EQ(again.RowTrimmed(again.CursorRow() - 3), "  So das war's...");
  EXPECT_EQ(again.RowTrimmed(again.CursorRow() - 6), "  Der Diskettensatz hat 1 Diskette.");
}

TEST(BuildReport, ManyNoticesArePagedEachPageHeadedByTheirCount) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  CopyDemo(session.Folder(), "A:");
  // Twenty texts outside the menu give twenty notices, more than one page holds.
  for (int i = 1; i <= 20; ++i) session.WriteFile("NEU" + std::to_string(i) + ".TXT", "Neu\r\n");
  TypeWholeBuild(session);
  EXPECT_FALSE(session.Run());
  ASSERT_EQ(BuildNotices().size(), 20u);
  EXPECT_EQ(session.RowTrimmed(5), "  20 Hinweise zu diesem Aufbau (Seite 1 von 2):");
  EXPECT_EQ(session.RowTrimmed(7), "  " + NoticesUtf8()[0]);
  // A page has 14 notices, in rows 7 to 20: index 0 stands in row 7, index 13 in row 20.
  EXPECT_EQ(session.RowTrimmed(20), "  " + NoticesUtf8()[13]);

  Session next;
  CopyDemo(next.Folder(), "A:");
  for (int i = 1; i <= 20; ++i) next.WriteFile("NEU" + std::to_string(i) + ".TXT", "Neu\r\n");
  TypeWholeBuild(next);
  next.Press(keys::kEnter);
  EXPECT_FALSE(next.Run());
  EXPECT_EQ(next.RowTrimmed(5), "  20 Hinweise zu diesem Aufbau (Seite 2 von 2):");
  // The second page goes on with index 14 in row 7; the six left over end with index 19 in row 12,
  // and row 13 must be empty.
  EXPECT_EQ(next.RowTrimmed(7), "  " + NoticesUtf8()[14]);
  EXPECT_EQ(next.RowTrimmed(12), "  " + NoticesUtf8()[19]);
  EXPECT_EQ(next.RowTrimmed(13), "");
  std::vector<std::string> log = Lines(next.ReadFile("VELKORA.LOG"));
  // Three lines of head, set and count, then 20 notices: 23. The log is not paged.
  ASSERT_EQ(log.size(), 23u);
  EXPECT_EQ(std::vector<std::string>(log.begin() + 3, log.end()), NoticesUtf8());
}

TEST(BuildReport, AFolderWithoutTheCatalogueProgramStopsBeforeTheFirstDiskette) {
  SKIP_WITHOUT_MTOOLS();
  for (const char* missing : {"VELKORA.EXE", "VELKORA.BIN"}) {
    SCOPED_TRACE(missing);
    Session session;
    CopyDemo(session.Folder(), "A:", {missing});
    // The same keys as in TypeWholeBuild, but the last RETURN answers the error page, as no
    // diskette is asked for.
    session.Type("J").Press(keys::F(3)).Type("JJ0");
    session.Press(keys::kEnter);  // the FEHLER screen, then the main menu
    EXPECT_FALSE(session.Run()) << "the script ends in the main menu";
    EXPECT_NE(session.Screen().find("(F 3) = Einrichtung starten"), std::string::npos)
        << session.Screen();
    EXPECT_FALSE(fs::exists(session.Folder() / "diskettes" / "a" / "disk01.img"))
        << "nothing formatted or labelled";
    std::vector<std::string> log = Lines(session.ReadFile("VELKORA.LOG"));
    // An abandoned build writes its log too: head, set, count, and the missing program as the one
    // notice.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "Diskettensatz: keiner (der Aufbau wurde abgebrochen)");
    EXPECT_EQ(log[3], std::string(missing) + " fehlt im Katalogordner - keine Disketten erstellt");
  }
  // The screen that stops it, before RETURN.
  Session session;
  CopyDemo(session.Folder(), "A:", {"VELKORA.EXE"});
  // Without the last RETURN the script ends while the error page still stands.
  session.Type("J").Press(keys::F(3)).Type("JJ0");
  EXPECT_FALSE(session.Run());
  const std::string screen = session.Screen();
  for (const char* row : {"  FEHLER: VELKORA.EXE fehlt im Programmverzeichnis C:\\.",
                          "  Katalogordner (Laufwerk C:) kopieren und den Aufbau wiederholen.",
                          "  Die Erstellung der Disketten wurde abgebrochen.",
                          "  Weiter mit RETURN..."})
    EXPECT_NE(screen.find(row), std::string::npos) << row << "\n" << screen;
  // Neither the request for a diskette nor the closing question may appear once the build has
  // stopped.
  EXPECT_EQ(screen.find("Diskette ins Laufwerk"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Soll VELKORA.EXE"), std::string::npos) << screen;
}
