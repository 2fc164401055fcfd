// VELKORA.ASS and its backup on a disk that fills up: each is replaced whole or not at all, the
// build stops with the file and the cause on the screen, and what stays is always a complete
// control file.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_format/catalogue_decoder.h"
#include "demo_catalogue.h"
#include "host_tools.h"
#include "platform/console/keyboard.h"
#include "session.h"
#include "small_tmpfs.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kPage = 4096;

// F3, both questions J, no table, RETURN at the message that stops the build.
void TypeBuild(Session& session) {
  session.Press(keys::F(3)).Type("JJ0").Press(keys::kEnter);
}

// Fifteen menus of twenty entries: a control file of several pages.
std::string BigMenuSource() {
  std::string source;
  for (int m = 1; m <= 15; ++m) {
    source += Cp("═══\r\n") + "INFO     R Rubrik " + std::to_string(m) + "\r\n";
    for (int e = 1; e <= 20; ++e)
      source += "TOOLS    E Eintrag " + std::to_string(e) + std::string(50, '.') + "\r\n";
  }
  return source;
}

bool Complete(const std::string& bytes) {
  return DecodeControlFile(bytes).complete;
}

}  // namespace

TEST(ControlFileOnAFullDisk, TheOldFileAndAWholeBackupStayAndTheCauseIsTold) {
  struct Case {
    const char* fault;
    bool bigBefore;  // the builds before the full disk had the big menu source
    std::vector<std::string> message;
  };
  const Case kCases[] = {
      {"the new control file does not fit",
       false,
       {"  FEHLER: C:\\VELKORA.ASS konnte nicht vollständig geschrieben werden!"}},
      {"the backup does not fit",
       true,
       {"  FEHLER: C:\\VELKORA.BAK konnte nicht geschrieben werden!"}},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.fault);
    Session session;
    SmallTmpfs disk(session.Folder(), 256 * 1024);
    REQUIRE_OR_SKIP(disk.Mounted(), "a 256 KiB tmpfs for the program folder (needs root)");
    // Target drive C:, so that every build stops at the diskettes at once (after the control
    // file is written) and needs no images on the small disk.
    CopyDemo(session.Folder(), "C:");
    if (test.bigBefore) session.WriteFile("VELKORA.MEN", BigMenuSource());
    session.Type("J");
    TypeBuild(session);
    TypeBuild(session);
    EXPECT_FALSE(session.Run());
    const std::string good = session.ReadFile("VELKORA.ASS");
    ASSERT_TRUE(Complete(good));
    ASSERT_TRUE(session.ReadFile("VELKORA.BAK") == good);

    // Room for the listing and a KAT file beside its old one, not for the control file.
    if (!test.bigBefore) session.WriteFile("VELKORA.MEN", BigMenuSource());
    disk.FillLeaving("FUELLER.DAT", 3 * kPage);
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      session.Type("J").Press(keys::F(3)).Type("JJ0");
      EXPECT_FALSE(session.Run());
      std::vector<std::string> lines = test.message;
      lines.insert(
          lines.end(),
          {"  Ursache: Datenträger voll.", "  Die vorige Fassung ist in C:\\VELKORA.ASS erhalten.",
           "  Die Disketten werden nicht angelegt.", "  Weiter mit RETURN..."});
      for (const std::string& line : lines)
        EXPECT_NE(session.Screen().find(line), std::string::npos) << line << "\n"
                                                                  << session.Screen();
      EXPECT_TRUE(session.ReadFile("VELKORA.ASS") == good) << "the previous file, whole";
      EXPECT_TRUE(session.ReadFile("VELKORA.BAK") == good) << "a whole earlier file";
      for (const char* name : {"VELKORA.$$$", "VELKORA.DIR"})
        EXPECT_FALSE(session.FileExists(name)) << name;
    }
  }
}

TEST(ControlFileFromAHandEditedParameterFile, AVerticalBarNeverAddsAListEntry) {
  Session session;
  CopyDemo(session.Folder(), "C:");
  // Lines of the parameter file (from 1): a head line, a logo line, a payment name, a medium
  // name and a 3½-inch disk colour, each edited by hand with a "|".
  const std::vector<std::pair<int, std::string>> kEdits = {{10, "Kopf|zeile"},
                                                           {26, "Lo|go"},
                                                           {37, "Nachnahme|Kostenlos"},
                                                           {71, "Med|ium"},
                                                           {181, "SCHWARZ|WEISS"}};
  std::string parameters = session.ReadFile("VA004D17.DAT");
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = parameters.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(parameters.substr(start, end - start));
  for (const auto& [line, value] : kEdits) lines[static_cast<std::size_t>(line - 1)] = value;
  std::string edited;
  for (const std::string& line : lines) edited += line + "\r\n";
  session.WriteFile("VA004D17.DAT", edited);
  session.Type("J");
  TypeBuild(session);
  EXPECT_FALSE(session.Run());

  DecodedControlFile decoded = DecodeControlFile(session.ReadFile("VELKORA.ASS"));
  ASSERT_TRUE(decoded.complete);
  auto entries = [](const std::string& list) { return std::count(list.begin(), list.end(), '|'); };
  auto record = [&](int section, std::size_t n) -> const std::string& {
    return decoded.sections[static_cast<std::size_t>(section - 1)].records[n].bytes;
  };
  EXPECT_EQ(entries(record(2, 3)), 4) << "head lines";
  EXPECT_NE(record(2, 3).find("   Kopf zeile|"), std::string::npos) << Show(record(2, 3));
  EXPECT_EQ(entries(ExpandRuns(record(7, 0))), 10) << "logo lines";
  const std::string& media = record(5, 0);
  EXPECT_EQ(entries(media), static_cast<unsigned char>(record(5, 1)[0])) << Show(media);
  EXPECT_EQ(media.substr(0, 9), " Med ium|");
  int payments = 0;
  for (int line = 36; line <= 50; line += 3)
    payments += !lines[static_cast<std::size_t>(line)].empty();
  EXPECT_EQ(entries(record(6, 0)), payments) << Show(record(6, 0));
  EXPECT_NE(record(6, 0).find("Nachnahme Kostenlos"), std::string::npos) << Show(record(6, 0));
  int colours = 0;
  for (int line = 181; line <= 190; ++line)
    colours += !lines[static_cast<std::size_t>(line - 1)].empty();
  EXPECT_EQ(entries(record(4, 1)), colours) << Show(record(4, 1));
  EXPECT_NE(record(4, 1).find(" SCHWARZ WEISS|"), std::string::npos) << Show(record(4, 1));
}

// A VELKORA.ASS of gigabytes (a wrong file of that name) was read whole for its backup, twice:
// over 6 GB of memory for 3 GB. It stays as it is and the build stops saying why.
TEST(ControlFileBackup, AFileFarLargerThanAnyControlFileIsNeitherReadNorReplaced) {
  Session session;
  CopyDemo(session.Folder(), "C:");
  session.WriteFile("VELKORA.BAK", "alt");
  session.WriteFile("VELKORA.ASS", "");
  fs::resize_file(session.Folder() / "VELKORA.ASS", std::uintmax_t{3} << 30);
  session.Type("J").Press(keys::F(3)).Type("JJ0");
  EXPECT_FALSE(session.Run());
  EXPECT_NE(session.Screen().find("  FEHLER: C:\\VELKORA.ASS ist keine Steuerdatei und wird nicht "
                                  "ersetzt!\n  Ursache: 3221225472 Bytes, viel mehr als jede "
                                  "Steuerdatei hat.\n  Die vorige Fassung ist in C:\\VELKORA.ASS "
                                  "erhalten."),
            std::string::npos)
      << session.Screen();
  EXPECT_EQ(fs::file_size(session.Folder() / "VELKORA.ASS"), std::uintmax_t{3} << 30);
  EXPECT_EQ(session.ReadFile("VELKORA.BAK"), "alt");
}

TEST(ControlFileBackup, AControlFileCutShortNeverTakesTheWholeBackupsPlace) {
  struct Case {
    const char* what;
    bool wholeBackup;  // a complete VELKORA.BAK is there before the build
  } cases[] = {
      {"a whole backup stays", true},
      {"without a whole backup, the cut file is still kept as the backup", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Session session;
    CopyDemo(session.Folder(), "C:");
    session.Type("J");
    TypeBuild(session);
    EXPECT_FALSE(session.Run());
    const std::string good = session.ReadFile("VELKORA.ASS");
    ASSERT_TRUE(Complete(good));
    // As an earlier version left it on a full disk: the file ends inside a record.
    const std::string cut = good.substr(0, good.size() / 2);
    ASSERT_FALSE(Complete(cut));
    session.WriteFile("VELKORA.ASS", cut);
    if (test.wholeBackup) {
      session.WriteFile("VELKORA.BAK", good);
    } else {
      fs::remove(session.Folder() / "VELKORA.BAK");
    }

    session.Type("J").Press(keys::F(3)).Type("JJ0");
    EXPECT_FALSE(session.Run());
    EXPECT_TRUE(session.ReadFile("VELKORA.ASS") == good) << "the new control file, whole";
    EXPECT_TRUE(session.ReadFile("VELKORA.BAK") == (test.wholeBackup ? good : cut));
    const std::string warning =
        "  WARNUNG: [VELKORA.ASS] war unvollständig - [VELKORA.BAK] bleibt, wie sie war!";
    EXPECT_EQ(session.Screen().find(warning) != std::string::npos, test.wholeBackup)
        << session.Screen();
  }
}
