// The conversion on a machine that fails: a listing written short or not at all, texts that
// cannot be read, too few file handles. None of them may end in a catalogue reported as good.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "catalogue_build/text_conversion.h"
#include "child_run.h"
#include "host_tools.h"
#include "platform/command/command.h"
#include "platform/dos/drives.h"
#include "platform/console/keyboard.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

const char* const kClosing = "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt...";
const char* const kNoListing =
    "Das Inhaltsverzeichnis C:\\VELKORA.DIR konnte nicht angelegt werden.";

// For a child: reading rights count only for a user other than root, so root becomes nobody
// (the folder open to all, so that nobody can write the KAT files in it).
bool BecomeAUserWithoutRights(const Session& session) {
  if (geteuid() != 0) return true;
  fs::permissions(session.Folder(), fs::perms::all);
  return setgid(65534) == 0 && setuid(65534) == 0;
}

// For a child: the folder may be written and its files opened by name, but not read as a folder.
bool BecomeAUserWhoCannotListTheFolder(const Session& session) {
  if (geteuid() != 0) return false;
  fs::permissions(
      session.Folder(),
      fs::perms::all & ~(fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read));
  return setgid(65534) == 0 && setuid(65534) == 0;
}

bool Shows(const ChildRun& run, std::string_view text) {
  return run.screen.find(text) != std::string::npos;
}

}  // namespace

TEST(ConversionFaults, AListingCutShortByAFileSizeLimitStopsTheBuild) {
  // 250 texts: their listing has about 10 KB, of which the limit lets 4 KB be written.
  Session session;
  for (int i = 1; i <= 250; ++i) session.WriteFile("T" + ZeroPad4(i) + ".TXT", "x\r\n");
  TypeBuildStart(session);
  session.Press(keys::kEnter);
  ChildRun run = RunInChild(session, [] { return LimitFileSize(4096); });
  ASSERT_NE(run.code, 77);
  EXPECT_EQ(run.code, 1) << "the keys run out in the main menu";
  EXPECT_TRUE(Shows(run, "(F 3) = Einrichtung starten")) << run.screen;
  EXPECT_FALSE(session.FileExists("001.KAT")) << "no text of a short listing is converted";
  EXPECT_FALSE(session.FileExists("VELKORA.DIR"));
  EXPECT_FALSE(session.FileExists("VELKORA.ASS"));

  Session atMessage;
  for (int i = 1; i <= 250; ++i) atMessage.WriteFile("T" + ZeroPad4(i) + ".TXT", "x\r\n");
  TypeBuildStart(atMessage);
  run = RunInChild(atMessage, [] { return LimitFileSize(4096); });
  EXPECT_TRUE(Shows(run, std::string(kNoListing) + "\n(Dateigrößen-Grenze überschritten)\n"))
      << run.screen;
  EXPECT_TRUE(Shows(run, "Es werden keine Disketten erstellt.")) << run.screen;
  EXPECT_FALSE(Shows(run, kClosing)) << run.screen;
}

TEST(ConversionFaults, AFolderThatCannotBeListedIsNoEmptyCatalogue) {
  // The texts can be opened by name, but the folder cannot be read: DIR finds no file.
  Session session;
  session.WriteFile("A.TXT", "a\r\n");
  session.WriteFile("B.TXT", "b\r\n");
  // A folder this user cannot read cannot be locked either: J goes on without the lock.
  session.Type("J");
  TypeBuildStart(session);
  session.Press(keys::kEnter);
  ChildRun run = RunInChild(session, [&] { return BecomeAUserWhoCannotListTheFolder(session); });
  fs::permissions(session.Folder(), fs::perms::owner_all);
  REQUIRE_OR_SKIP(run.code != 77, "root, to become a user without reading rights");
  EXPECT_EQ(run.code, 1) << "the keys run out in the main menu";
  EXPECT_TRUE(Shows(run, "(F 3) = Einrichtung starten")) << run.screen;
  EXPECT_FALSE(session.FileExists("001.KAT"));
  EXPECT_FALSE(session.FileExists("VELKORA.ASS"));
  EXPECT_FALSE(session.FileExists("VELKORA.DIR"));

  Session atMessage;
  atMessage.WriteFile("A.TXT", "a\r\n");
  atMessage.Type("J");
  TypeBuildStart(atMessage);
  run = RunInChild(atMessage, [&] { return BecomeAUserWhoCannotListTheFolder(atMessage); });
  fs::permissions(atMessage.Folder(), fs::perms::owner_all);
  REQUIRE_OR_SKIP(run.code != 77, "root, to become a user without reading rights");
  EXPECT_TRUE(Shows(run, std::string(kNoListing) + "\n(keine Leseberechtigung)\n" +
                             "Es werden keine Disketten erstellt."))
      << run.screen;
  EXPECT_FALSE(Shows(run, kClosing)) << run.screen;
}

TEST(ConversionFaults, AListingLeftByAnEarlierRunNeverStandsInForOneThatCannotBeMade) {
  Session session;
  session.WriteFile("A.TXT", "a\r\n");
  // A whole listing of an earlier run; now the disk has no room for a new one.
  session.Call([] { RunShell("DIR C:\\*.TXT > C:\\VELKORA.DIR"); });
  ASSERT_TRUE(session.FileExists("VELKORA.DIR"));
  MountDrive('C', std::make_unique<FolderDrive>(session.Folder(), 50));
  session.Press(keys::kEnter);
  bool complete = true;
  session.Call([&] { complete = ConvertTextFiles(); });
  EXPECT_FALSE(complete);
  EXPECT_EQ(session.RowTrimmed(2), kNoListing);
  EXPECT_EQ(session.RowTrimmed(3), "(Datenträger voll)");
  EXPECT_EQ(session.RowTrimmed(4), "Es werden keine Disketten erstellt.");
  EXPECT_EQ(FileCount, 0);
  EXPECT_FALSE(session.FileExists("001.KAT"));
  EXPECT_FALSE(session.FileExists("VELKORA.DIR"));
}

TEST(ConversionFaults, ATextThatCannotBeReadIsToldAndTheOthersAreConverted) {
  Session session;
  session.WriteFile("A.TXT", "erste\r\n");
  session.WriteFile("B.TXT", "geheim\r\n");
  session.WriteFile("C.TXT", "dritte\r\n");
  fs::permissions(session.Folder() / "B.TXT", fs::perms::none);
  TypeBuildStart(session);
  ChildRun run = RunInChild(session, [&] { return BecomeAUserWithoutRights(session); });
  REQUIRE_OR_SKIP(run.code != 77, "a user other than root (setuid to nobody failed)");
  EXPECT_EQ(run.code, 1) << "the keys run out at the notice";
  EXPECT_TRUE(Shows(run, std::string(kClosing) + "\n\n" +
                             "Diese [.TXT] Dateien sind nicht umgeformt:\n"
                             "  B.TXT: nicht lesbar\n\n"
                             "Weiter mit RETURN..."))
      << run.screen;
  EXPECT_EQ(session.ReadFile("001.KAT"), "erste\xFF");
  EXPECT_EQ(session.ReadFile("002.KAT"), "dritte\xFF");
  EXPECT_FALSE(session.FileExists("003.KAT"));
}

TEST(ConversionFaults, NoTextThatCouldBeReadIsNoCatalogue) {
  for (bool pressReturn : {false, true}) {
    SCOPED_TRACE(pressReturn ? "after RETURN" : "the message");
    Session session;
    session.WriteFile("A.TXT", "a\r\n");
    session.WriteFile("B.TXT", "b\r\n");
    fs::permissions(session.Folder() / "A.TXT", fs::perms::none);
    fs::permissions(session.Folder() / "B.TXT", fs::perms::none);
    TypeBuildStart(session);
    if (pressReturn) session.Press(keys::kEnter);
    ChildRun run = RunInChild(session, [&] { return BecomeAUserWithoutRights(session); });
    REQUIRE_OR_SKIP(run.code != 77, "a user other than root (setuid to nobody failed)");
    EXPECT_EQ(run.code, 1);
    if (pressReturn) {
      EXPECT_TRUE(Shows(run, "(F 3) = Einrichtung starten")) << run.screen;
    } else {
      EXPECT_TRUE(Shows(run,
                        "\nKeine [.TXT] Datei konnte umgeformt werden.\n\n"
                        "Diese [.TXT] Dateien sind nicht umgeformt:\n"
                        "  A.TXT: nicht lesbar\n"
                        "  B.TXT: nicht lesbar\n\n"
                        "Es werden keine Disketten erstellt.\n"
                        "Weiter mit RETURN..."))
          << run.screen;
      EXPECT_FALSE(Shows(run, kClosing)) << run.screen;
    }
    EXPECT_FALSE(session.FileExists("001.KAT"));
    EXPECT_FALSE(session.FileExists("VELKORA.ASS"));
  }
}

// A name that is no UTF-8 (code page 437 bytes, from an archive made on DOS) is told as such,
// not as a bad 8.3 name, which its '?' would make it look like; a name too long for the row is
// cut in its middle, so that its reason still shows.
TEST(ConversionFaults, ANameOfAnotherCharacterSetOrTooLongStillShowsItsReason) {
  Session session;
  session.WriteFile("INFO.TXT", "Info\r\n");
  session.WriteFile("\x8eRGER.TXT", "cp437\r\n");
  const std::string longName =
      "angebote_fuer_den_sommer_und_den_herbst_und_den_winter_und_"
      "das_naechste_fruehjahr_2027.txt";
  session.WriteFile(longName, "lang\r\n");
  TypeBuildStart(session);
  EXPECT_FALSE(session.Run()) << "the keys end at the notice";
  EXPECT_EQ(session.RowTrimmed(4), "Diese [.TXT] Dateien sind nicht umgeformt:");
  EXPECT_EQ(session.RowTrimmed(5),
            "  angebote_fuer_den_sommer_und_den_herbst_...2027.txt: kein DOS-Dateiname (8.3)");
  EXPECT_EQ(session.RowTrimmed(6), "  ?RGER.TXT: Name ist kein UTF-8 (umbenennen)");
  EXPECT_EQ(session.RowTrimmed(8), "Weiter mit RETURN...");
}

TEST(ConversionFaults, EveryTextLeftOutIsNamedWithItsReasonUntilReturn) {
  Session session;
  session.WriteFile("INFO.TXT", "Info\r\n");
  session.WriteFile("info.txt", "klein\r\n");
  session.WriteFile("sommerangebot.txt", "lang\r\n");
  session.WriteFile("neu datei.txt", "blank\r\n");
  session.WriteFile("\xC3\x84RGER.TXT", "\xC3\x84rger\r\n");
  fs::create_symlink(session.Folder() / "FORT.TXT", session.Folder() / "GONE.TXT");
  TypeBuildStart(session);
  EXPECT_FALSE(session.Run()) << "the keys end at the notice";
  EXPECT_EQ(session.RowTrimmed(2), kClosing);
  EXPECT_EQ(session.RowTrimmed(4), "Diese [.TXT] Dateien sind nicht umgeformt:");
  std::string listed;
  for (int row = 5; row <= 8; ++row) listed += session.RowTrimmed(row) + "\n";
  EXPECT_EQ(listed,
            "  GONE.TXT: nicht lesbar\n"
            "  info.txt: gleicher DOS-Name wie INFO.TXT\n"
            "  neu datei.txt: kein DOS-Dateiname (8.3)\n"
            "  sommerangebot.txt: kein DOS-Dateiname (8.3)\n");
  EXPECT_EQ(session.RowTrimmed(9), "");
  EXPECT_EQ(session.RowTrimmed(10), "Weiter mit RETURN...");

  Session after;
  after.WriteFile("INFO.TXT", "Info\r\n");
  after.WriteFile("sommerangebot.txt", "lang\r\n");
  after.WriteFile("\xC3\x84RGER.TXT", "\xC3\x84rger\r\n");
  TypeBuildStart(after);
  after.Press(keys::kEnter).Type("0");
  EXPECT_FALSE(after.Run());
  EXPECT_EQ(after.Beeps(), 0);
  ASSERT_EQ(FileCount, 2);
  EXPECT_EQ(FileTable[1][0], "INFO");
  EXPECT_EQ(FileTable[2][0], "\x8ERGER");
  EXPECT_EQ(after.ReadFile("002.KAT"), "\x8Erger\xFF");
}

// With few file handles left, each limit ends in one of two ways: the parameter file or the
// listing cannot be read and the run stops before any KAT file, or every text is converted. Never fewer texts reported as all of them.
TEST(ConversionFaults, TooFewFileHandlesNeverMakeAShortCatalogue) {
  // UndefinedBehaviorSanitizer checks the type of a virtual call's object through a pipe of its
  // own, which a process without spare handles cannot make: it then reports every such call as
  // a fault. The normal build runs this test.
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizer's type check needs file handles of its own";
  int endings[2] = {0, 0};
  for (int spare = 0; spare <= 4; ++spare) {
    SCOPED_TRACE(spare);
    Session session;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) session.WriteFile(name, "x\r\n");
    TypeBuildStart(session);
    ChildRun run = RunInChild(session, [spare] {
      int open = 0;
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++open;
      // The iterator's own handle is closed again.
      rlim_t handles = static_cast<rlim_t>(open - 1 + spare);
      rlimit limit{handles, handles};
      return setrlimit(RLIMIT_NOFILE, &limit) == 0;
    });
    ASSERT_NE(run.code, 77);
    if (Shows(run, kNoListing)) {
      ++endings[0];
      EXPECT_TRUE(Shows(run, std::string(kNoListing) + "\n(zu viele offene Dateien)\n"))
          << run.screen;
      EXPECT_FALSE(session.FileExists("001.KAT"));
    } else if (Shows(run, "VA004D17.DAT kann nicht gelesen werden.")) {
      // The drive's folder is held by a handle of its own: at the lowest limit the parameter
      // file is what cannot be opened, and the start ends before anything is written.
      ++endings[0];
      EXPECT_TRUE(Shows(run, "Ursache: zu viele offene Dateien")) << run.screen;
      EXPECT_FALSE(session.FileExists("001.KAT"));
    } else {
      ++endings[1];
      EXPECT_TRUE(Shows(run, "Möchten Sie eine Vergleichstabelle haben ?")) << run.screen;
      for (const char* name : {"001.KAT", "002.KAT", "003.KAT"})
        EXPECT_EQ(session.ReadFile(name), "x\xFF") << name;
    }
  }
  EXPECT_GT(endings[0], 0) << "no limit was low enough to stop the run before the conversion";
  EXPECT_GT(endings[1], 0) << "no limit was high enough for the conversion";
}

namespace {

// A catalogue with each kind of text: DOS texts with TABs and runs, a folder named like a text,
// a UTF-8 text with a character that code page 437 lacks, a name that is no DOS name, and more
// texts than the conversion has in hand at once.
void WriteMixedTexts(Session& session) {
  session.WriteFile("A.TXT", "Erste Zeile\r\n\tzweite ----------- Zeile\r\n\r\n");
  fs::create_directory(session.Folder() / "B.TXT");
  session.WriteFile("C.TXT",
                    "Gr\xC3\xBC\xC3\x9F"
                    "e f\xC3\xBCr 5 \xE2\x82\xAC\nund \xE2\x98\x83\n");
  session.WriteFile("zu lang benannt.txt", "x\r\n");
  for (char name = 'D'; name <= 'K'; ++name) {
    std::string text;
    for (int line = 0; line < 40 * (name - 'C'); ++line)
      text += std::string(1, name) + "\t" + std::string(static_cast<std::size_t>(line % 90), name) +
              "\r\n";
    session.WriteFile(std::string(1, name) + ".TXT", text);
  }
}

struct ConversionSeen {
  bool complete = false;  // stays false where the conversion waits for RETURN
  int fileCount = 0;
  std::string screen;  // where the conversion waits for RETURN: its notices or its failure
  std::map<std::string, std::string> katFiles;
};

// The conversion of the mixed texts with the file handles this process has, or with so few to
// spare that it takes one text at a time; on a drive C: with roomBytes free beside the texts,
// when given.
ConversionSeen ConvertMixedTexts(bool fewHandles, std::optional<std::uint64_t> roomBytes) {
  Session session;
  WriteMixedTexts(session);
  if (roomBytes) {
    std::uint64_t used = 0;
    for (const auto& entry : fs::directory_iterator(session.Folder()))
      if (entry.is_regular_file()) used += entry.file_size();
    MountDrive('C', std::make_unique<FolderDrive>(session.Folder(), used + *roomBytes));
  }
  rlimit before{};
  getrlimit(RLIMIT_NOFILE, &before);
  if (fewHandles) {
    rlim_t open = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++open;
    rlimit limit{open + 8, before.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  ConversionSeen seen;
  try {
    session.Call([&] { seen.complete = ConvertTextFiles(); });
  } catch (const ScriptEnded&) {
  }
  setrlimit(RLIMIT_NOFILE, &before);
  seen.fileCount = FileCount;
  seen.screen = session.Screen();
  for (const auto& entry : fs::directory_iterator(session.Folder())) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".KAT")) seen.katFiles[name] = session.ReadFile(name);
  }
  return seen;
}

}  // namespace

// Texts are read and encoded ahead of the one being written, where file handles allow: the
// numbers, the screens, the notices and every byte written are those of one text at a time.
TEST(ConversionFaults, TextsTakenAheadConvertAsOneAtATime) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> roomBytes;
  };
  for (const Case& c : {Case{"room for all", std::nullopt}, Case{"a disk that fills", 3000}}) {
    SCOPED_TRACE(c.what);
    ConversionSeen ahead = ConvertMixedTexts(false, c.roomBytes);
    ConversionSeen oneByOne = ConvertMixedTexts(true, c.roomBytes);
    EXPECT_EQ(ahead.complete, oneByOne.complete);
    EXPECT_EQ(ahead.fileCount, oneByOne.fileCount);
    EXPECT_EQ(ahead.screen, oneByOne.screen);
    EXPECT_EQ(ahead.katFiles, oneByOne.katFiles);
    if (c.roomBytes) {
      EXPECT_FALSE(ahead.complete);
      EXPECT_GT(ahead.katFiles.size(), 1u) << "the disk fills only after the first texts";
      EXPECT_NE(ahead.screen.find("KAT konnte nicht vollst"), std::string::npos) << ahead.screen;
    } else {
      EXPECT_EQ(ahead.fileCount, 10);
      EXPECT_EQ(ahead.katFiles.size(), 10u);
      EXPECT_NE(ahead.screen.find("C.TXT: UTF-8 umgewandelt"), std::string::npos) << ahead.screen;
    }
  }
}
