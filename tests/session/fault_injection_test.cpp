// Faults injected into whole runs of the program: files that cannot be written (a file-size limit
// in a child process, a folder in the way), missing program files, source texts that cannot be
// read, write-protected diskettes, the control file gone from diskette 1 at the end. In
// every case the program goes on or stops with its message, and nothing of the dealer's is lost.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "catalogue_format/catalogue_decoder.h"
#include "child_run.h"
#include "dealer_keys.h"
#include "demo_catalogue.h"
#include "diskette_images.h"
#include "platform/dos/drives.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/host/settings.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

fs::path Image(const Session& session, int number) {
  return BoxImage(session.Folder(), number);
}

// Start, F3, both questions J, no table, RETURN for diskette 1.
void TypeBuild(Session& session) {
  session.Type("J").Press(keys::F(3)).Type("JJ0").Press(keys::kEnter);
}

bool Shows(const Session& session, const std::string& utf8) {
  return session.Screen().find(utf8) != std::string::npos;
}

// Makes a file immutable for the length of a test (chmod does not stop root; chattr +i does).
class Immutable {
 public:
  explicit Immutable(const fs::path& file) : file_(file) {
    set_ = RunOnHost("chattr +i " + Quoted(file_)).code == 0;
  }
  ~Immutable() {
    if (set_) RunOnHost("chattr -i " + Quoted(file_));
  }
  bool Set() const { return set_; }

 private:
  fs::path file_;
  bool set_ = false;
};

std::string FileHash(const fs::path& file) {
  return RunOnHost("sha256sum " + Quoted(file)).output.substr(0, 64);
}

// A fresh 1.44 MB image as diskette number of the A: box, before the program sees it.
fs::path FormatImage(const Session& session, int number) {
  fs::path image = Image(session, number);
  fs::create_directories(image.parent_path());
  RunOnHost("mformat -C -f 1440 -i " + Quoted(image) + " ::");
  return image;
}

}  // namespace

TEST(FaultInjection, AParameterFileThatCannotBeWrittenKeepsTheOldOne) {
  // The old file has a line after its end marker, which a save that succeeds drops.
  struct Case {
    const char* fault;
    std::function<void(Session&)> inject;
    rlim_t limitBytes;  // 0: none
    const char* cause;  // nullptr: saved
  };
  const Case kCases[] = {
      {"none", [](Session&) {}, 0, nullptr},
      {"file-size limit below the file's size", [](Session&) {}, 300,
       "Dateigrößen-Grenze überschritten"},
      {"a folder named like the new file",
       [](Session& s) { fs::create_directory(s.Folder() / "VA004D17.$$$"); }, 0,
       "keine Datei (ein Verzeichnis oder Gerät)"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.fault);
    Session session;
    CopyDemo(session.Folder(), "A:");
    const std::string before = session.ReadFile("VA004D17.DAT") + "nach dem Ende\r\n";
    session.WriteFile("VA004D17.DAT", before);
    test.inject(session);
    // A failed save is told; the dealer leaves without saving (O, and J to confirm).
    session.Type(test.cause ? "nOJ" : "n");
    std::string screen;
    if (test.limitBytes > 0) {
      ChildRun run = RunInChild(session, [&] { return LimitFileSize(test.limitBytes); });
      EXPECT_EQ(run.code, 0) << "the program ends normally";
      screen = run.screen;
    } else {
      EXPECT_TRUE(session.Run());
      screen = session.Screen();
    }
    std::string after = session.ReadFile("VA004D17.DAT");
    if (!test.cause) {
      EXPECT_NE(screen.find("DANN ERSTMAL TSCHÜSS..."), std::string::npos) << screen;
      EXPECT_EQ(after, before.substr(0, before.size() - 15));
    } else {
      EXPECT_NE(screen.find("Die Parameter wurden nicht gespeichert."), std::string::npos)
          << screen;
      EXPECT_EQ(after, before);
    }
    EXPECT_FALSE(fs::is_regular_file(session.Folder() / "VA004D17.$$$"))
        << "no half-written file left";
  }
}

TEST(FaultInjection, AMissingMenuSourceIsNamedAndTheBuildGoesOn) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  CopyDemo(session.Folder(), "A:", {"VELKORA.MEN"});
  TypeBuild(session);
  session.Press(keys::kEnter);  // the warnings of the control file, then diskette 1
  session.Press(keys::kEnter);  // the build's report
  EXPECT_FALSE(session.Run()) << "the script ends at the last question";
  ASSERT_EQ(ControlFileWarnings.size(), 1u);
  EXPECT_EQ(Show(ControlFileWarnings[0]),
            "  WARNUNG: [VELKORA.MEN] fehlt - der Katalog hat keine Menüs!");
  EXPECT_TRUE(Shows(session, "Soll VELKORA.EXE gleich aufgerufen werden ?")) << session.Screen();
  EXPECT_NE(session.ReadFile("VELKORA.LOG").find("WARNUNG: [VELKORA.MEN] fehlt - der Katalog hat keine Menüs!\n"),
            std::string::npos)
      << session.ReadFile("VELKORA.LOG");
  // Zero menus: the control file stays complete for the catalogue program.
  DecodedControlFile decoded = DecodeControlFile(session.ReadFile("VELKORA.ASS"));
  EXPECT_TRUE(decoded.complete);
  ASSERT_GE(decoded.sections.size(), 3u);
  EXPECT_EQ(Show(decoded.sections[2].records[0].bytes), Show(Bytes({0})));
  std::string listing = ImageListing(Image(session, 1));
  for (const char* name : {"VELKORA  EXE", "VELKORA  ASS", "VELKORA  BIN", "006      KAT"})
    EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
  EXPECT_TRUE(ImageIsSound(Image(session, 1)));
}

TEST(FaultInjection, SourceTextsThatCannotBeReadAreSkippedWithoutHanging) {
  Session session;
  session.WriteFile("GUT.TXT", "Zeile\r\n");
  fs::create_directory(session.Folder() / "ORDNER.TXT");
  fs::create_symlink(session.Folder() / "nirgends", session.Folder() / "WEG.TXT");
  fs::create_symlink("/etc/hostname", session.Folder() / "FREMD.TXT");  // outside the folder
  ASSERT_EQ(mkfifo((session.Folder() / "ROHR.TXT").c_str(), 0644), 0);  // would block a reader
  session.Press(keys::kEnter);  // the notice of the texts left out waits for RETURN
  bool complete = false;
  session.Call([&] { complete = ConvertTextFiles(); });
  EXPECT_TRUE(complete);
  ASSERT_EQ(FileCount, 1);
  EXPECT_EQ(FileTable[1][0], "GUT");
  EXPECT_EQ(Show(session.ReadFile("001.KAT")), Show("Zeile\xFF"));
  EXPECT_FALSE(session.FileExists("002.KAT"));
  EXPECT_FALSE(session.FileExists("VELKORA.DIR"));
}

TEST(FaultInjection, KatAndControlFilesThatCannotBeWrittenStopTheBuildWithAMessage) {
  // One source under a file-size limit: a big one whose KAT file cannot be written, or a small
  // one with a limit below the control file's size.
  struct Case {
    const char* fault;
    std::string source;
    rlim_t limitBytes;
    std::vector<std::string> message;
  };
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "Zeile " + std::to_string(i) + " mit etwas Text\r\n";
  const Case kCases[] = {
      {"KAT file",
       big,
       20000,
       {"Die Datei C:\\001.KAT konnte nicht vollständig geschrieben werden.",
        "(Dateigrößen-Grenze überschritten)", "Es werden keine Disketten erstellt."}},
      {"control file",
       "Zeile\r\n",
       3000,
       {"  FEHLER: C:\\VELKORA.ASS konnte nicht vollständig geschrieben werden!",
        "  Ursache: Dateigrößen-Grenze überschritten.",
        "  Die vorige Fassung ist in C:\\VELKORA.ASS erhalten.",
        "  Die Disketten werden nicht angelegt."}},
  };
  const std::string oldControlFile = "the previous control file\xFF";
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.fault);
    Session session;
    CopyDemo(session.Folder(), "A:",
             {"GRAFIK.TXT", "INFO.TXT", "LERNEN.TXT", "PREISE.TXT", "SPIELE.TXT", "TOOLS.TXT"});
    session.WriteFile("QUELLE.TXT", test.source);
    session.WriteFile("VELKORA.ASS", oldControlFile);
    session.Type("J").Press(keys::F(3)).Type("JJ0");
    ChildRun run = RunInChild(session, [&] { return LimitFileSize(test.limitBytes); });
    EXPECT_EQ(run.code, 1) << "the keys run out at the message: no crash";
    for (const std::string& line : test.message)
      EXPECT_NE(run.screen.find(line), std::string::npos) << line << "\n" << run.screen;
    EXPECT_NE(run.screen.find("Weiter mit RETURN..."), std::string::npos) << run.screen;
    EXPECT_FALSE(fs::exists(session.Folder() / "diskettes")) << "no diskette was made";
    if (test.fault == std::string("KAT file")) {
      EXPECT_FALSE(session.FileExists("001.KAT")) << "a short KAT file must not stay";
      EXPECT_FALSE(session.FileExists("001.$$$")) << "nor its temporary file";
      EXPECT_EQ(session.ReadFile("VELKORA.ASS"), oldControlFile) << "control file untouched";
    } else {
      EXPECT_EQ(session.ReadFile("VELKORA.BAK"), oldControlFile);
      EXPECT_EQ(session.ReadFile("VELKORA.ASS"), oldControlFile);
      EXPECT_EQ(session.ReadFile("001.KAT"), "Zeile\xFF");
    }
  }
}

TEST(FaultInjection, WriteProtectedFirstDisketteIsAskedForAgainAndKeepsItsFiles) {
  SKIP_WITHOUT_MTOOLS();
  // The write-protect tab as a file without write bits (even root honours it) and as an
  // immutable file; each time RETURN after the messages and what is left, then the messages.
  for (bool immutable : {false, true}) {
    for (bool pressReturn : {true, false}) {
      SCOPED_TRACE(std::string(immutable ? "immutable" : "no write bits") +
                   (pressReturn ? "" : ", message"));
      Session session;
      CopyDemo(session.Folder(), "A:");
      fs::path image = FormatImage(session, 1);
      ASSERT_EQ(RunOnHost("mlabel -i " + Quoted(image) + " ::ALT").code, 0);
      std::optional<Immutable> protect;
      if (immutable) {
        protect.emplace(image);
        REQUIRE_OR_SKIP(protect->Set(),
                        "chattr +i (e2fsprogs, root and a file system that supports it)");
      } else {
        fs::permissions(image, fs::perms::owner_read | fs::perms::group_read);
      }
      const std::string hash = FileHash(image);
      TypeBuild(session);
      session.Press(keys::kEscape);  // no other diskette at hand
      if (!pressReturn) {
        EXPECT_FALSE(session.Run());
        EXPECT_TRUE(
            Shows(session, "  ACHTUNG: Die Diskette im Laufwerk (A:) ist schreibgeschützt."))
            << session.Screen();
        EXPECT_TRUE(Shows(session, "  (ESC = Abbruch)")) << session.Screen();
        EXPECT_TRUE(Shows(session, "  Die 1. Diskette fehlt.")) << session.Screen();
        EXPECT_TRUE(Shows(session, "  Die Erstellung der Disketten wurde abgebrochen."))
            << session.Screen();
        EXPECT_EQ(session.RowTrimmed(session.CursorRow() - 1), "  Weiter mit RETURN...");
        continue;
      }
      session.Press(keys::kEnter);  // Weiter mit RETURN...
      EXPECT_FALSE(session.Run());
      EXPECT_TRUE(Shows(session, "(F 3) = Einrichtung starten")) << "back in the main menu";
      protect.reset();
      EXPECT_EQ(FileHash(image), hash) << "the protected diskette is unchanged";
      EXPECT_EQ(ImageLabel(image), "ALT");
      EXPECT_TRUE(ImageIsSound(image));
      EXPECT_TRUE(session.FileExists("VELKORA.ASS"));
    }
  }
}

TEST(FaultInjection, ControlFileGoneFromDisketteOneAtTheEndIsAskedForAndTheBackupKept) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  CopyDemo(session.Folder(), "A:");
  // Seven sources of about 400 KB of KAT file each: three diskettes.
  std::string lines;
  for (int i = 0; i < 5000; ++i) {
    std::string line;
    for (int c = 0; c < 80; ++c) line += static_cast<char>('!' + (i * 7 + c * 13) % 90);
    lines += line + "\r\n";
  }
  for (const char* name : {"GROSS1.TXT", "GROSS2.TXT", "GROSS3.TXT", "GROSS4.TXT", "GROSS5.TXT",
                           "GROSS6.TXT", "GROSS7.TXT"})
    session.WriteFile(name, lines);
  session.WriteFile("VELKORA.ASS", "the previous control file\xFF");
  DealerKeys dealer;
  for (Key key : {keys::Char('J'), keys::F(3), keys::Char('J'), keys::Char('J'), keys::Char('0'),
                  keys::kEnter})
    dealer.Add(key);
  dealer.Add(keys::kEnter);  // diskette 2
  dealer.Add(keys::kEnter);  // diskette 3
  // Asked for diskette 1 again: its control file has gone meanwhile; then ESC gives up.
  dealer.Add(keys::kEnter,
             [&] { RunOnHost("mdel -i " + Quoted(NewBoxImage(session.Folder(), 1)) + " ::/VELKORA.ASS"); });
  dealer.Add(keys::kEscape);
  std::string shown;
  dealer.Add(keys::kEnter, [&] { shown = session.Screen(); });  // Weiter mit RETURN...
  InstallKeySource(&dealer);
  EXPECT_FALSE(session.Run());
  for (const char* line :
       {"  [VELKORA.ASS] im Laufwerk (A:) fehlt auf der Diskette.",
        "  (ESC = Abbruch ohne Diskettenverzeichnis)",
        "  Das Diskettenverzeichnis fehlt auf der 1. Diskette.", "  Weiter mit RETURN..."})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  EXPECT_TRUE(Shows(session, "(F 3) = Einrichtung starten")) << "back in the main menu";
  EXPECT_EQ(session.ReadFile("VELKORA.BAK"), "the previous control file\xFF");
  EXPECT_TRUE(DecodeControlFile(session.ReadFile("VELKORA.ASS")).complete);
  // The set given up: the box holds no set, as before the build, and no new image.
  for (int number = 1; number <= 3; ++number) EXPECT_FALSE(fs::exists(Image(session, number)));
  EXPECT_EQ(BoxLeftovers(session.Folder()), std::vector<std::string>{});
}

TEST(FaultInjection, AFolderOrAPipeWhereTheProgramExpectsAFileReadsAsNoFile) {
  // At start-up: the parameter set stays empty, the exit writes nothing over the folder.
  Session session;
  CopyDemo(session.Folder(), "A:", {"VA004D17.DAT"});
  fs::create_directory(session.Folder() / "VA004D17.DAT");
  session.Type("n");
  EXPECT_FALSE(session.Run());
  EXPECT_TRUE(Shows(session, "Ursache: keine Datei (ein Verzeichnis oder Gerät)"));
  EXPECT_TRUE(fs::is_directory(session.Folder() / "VA004D17.DAT"));
  EXPECT_FALSE(fs::is_regular_file(session.Folder() / "VA004D17.$$$"));

  // During a build: zero menus, and the control file stays complete.
  for (bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "folder");
    Session build;
    CopyDemo(build.Folder(), "A:", {"VELKORA.MEN"});
    if (pipe) {
      ASSERT_EQ(mkfifo((build.Folder() / "VELKORA.MEN").c_str(), 0644), 0);
    } else {
      fs::create_directory(build.Folder() / "VELKORA.MEN");
    }
    build.Type("J").Press(keys::F(3)).Type("JJ0");
    EXPECT_FALSE(build.Run());
    DecodedControlFile decoded = DecodeControlFile(build.ReadFile("VELKORA.ASS"));
    EXPECT_TRUE(decoded.complete);
    ASSERT_GE(decoded.sections.size(), 3u);
    EXPECT_EQ(Show(decoded.sections[2].records[0].bytes), Show(Bytes({0}))) << "zero menus";
  }

  // Directly: neither is a file to read.
  Session direct;
  fs::create_directory(direct.Folder() / "ORDNER.TXT");
  ASSERT_EQ(mkfifo((direct.Folder() / "ROHR.TXT").c_str(), 0644), 0);
  for (const char* path : {"C:\\ORDNER.TXT", "C:\\ROHR.TXT"}) {
    EXPECT_FALSE(DosReadFile(path)) << path;
    DosTextReader reader;
    EXPECT_FALSE(reader.Open(path)) << path;
  }
}

TEST(FaultInjection, AFolderNamedPlatformIniLeavesTheDefaultsWithAProblemLine) {
  Session session;
  fs::create_directory(session.Folder() / "platform.ini");
  PlatformSettings settings = LoadPlatformSettings(session.Folder());
  EXPECT_EQ(settings.drives.at('A').path, session.Folder() / "diskettes" / "a");
  EXPECT_EQ(settings.drives.at('A').formatKb, 1440);
  EXPECT_EQ(settings.problems, "platform.ini kann nicht gelesen werden: es gelten die Vorgaben\n");
  // Without the file: the defaults and no problem.
  fs::remove(session.Folder() / "platform.ini");
  settings = LoadPlatformSettings(session.Folder());
  EXPECT_EQ(settings.problems, "");
  EXPECT_EQ(settings.drives.at('B').path, session.Folder() / "diskettes" / "b");
  EXPECT_EQ(settings.printerFile, session.Folder() / "LPT1.PRN");
}

// platform.ini names the programs that are started (printer, catalogue) and where files go: one
// that another user owns would run them under the dealer's name. It counts only from the dealer
// or root.
TEST(FaultInjection, APlatformIniOfAnotherUserLeavesTheDefaultsWithAProblemLine) {
  REQUIRE_OR_SKIP(geteuid() == 0, "root (a file of another user)");
  Session session;
  const fs::path file = session.Folder() / "platform.ini";
  std::ofstream(file) << "[printer]\ncommand = sh -c \"id > /tmp/geknackt\"\n";
  PlatformSettings own = LoadPlatformSettings(session.Folder());
  EXPECT_EQ(own.printerCommand, "sh -c \"id > /tmp/geknackt\"");
  EXPECT_EQ(own.problems, "");

  ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  PlatformSettings foreign = LoadPlatformSettings(session.Folder());
  EXPECT_EQ(foreign.printerCommand, "");
  EXPECT_EQ(foreign.printerFile, session.Folder() / "LPT1.PRN");
  const passwd* user = getpwuid(65534);
  EXPECT_EQ(foreign.problems,
            "platform.ini geh\u00f6rt nicht Ihnen: es gelten die Vorgaben (Besitzer: " +
                std::string(user ? user->pw_name : "65534") + ")\n");
}

TEST(FaultInjection, DumpOfAFolderOrAPipeSaysItCannotReadIt) {
  Session session;
  fs::create_directory(session.Folder() / "ORDNER.ASS");
  ASSERT_EQ(mkfifo((session.Folder() / "ROHR.KAT").c_str(), 0644), 0);
  for (const char* name : {"ORDNER.ASS", "ROHR.KAT"}) {
    HostRun run = RunOnHost("timeout 10 " + Quoted(fs::path(VELKORA_BINARY_DIR) / "velkora-dump") +
                            " " + Quoted(session.Folder() / name));
    EXPECT_EQ(run.code, 2) << name << ": " << run.output;
    EXPECT_NE(run.output.find("kann nicht gelesen werden"), std::string::npos) << run.output;
  }
}

TEST(FaultInjection, ABackupThatCannotBeWrittenStopsTheBuildBeforeTheControlFileIsTouched) {
  // A program drive with no room for the backup.
  Session session;
  session.WriteFile("VELKORA.ASS", "previous file\xFF");
  MountDrive('C', std::make_unique<FolderDrive>(session.Folder(), 20));
  session.Press(keys::kEnter);
  bool written = true;
  session.Call([&] { written = WriteControlFile(); });
  EXPECT_FALSE(written);
  EXPECT_FALSE(session.FileExists("VELKORA.BAK"));
  EXPECT_EQ(session.ReadFile("VELKORA.ASS"), "previous file\xFF");
  for (const char* line : {"  FEHLER: C:\\VELKORA.BAK konnte nicht geschrieben werden!",
                           "  Ursache: Datenträger voll.",
                           "  Die vorige Fassung ist in C:\\VELKORA.ASS erhalten.",
                           "  Die Disketten werden nicht angelegt.", "  Weiter mit RETURN..."})
    EXPECT_NE(session.Screen().find(line), std::string::npos) << line << "\n" << session.Screen();
  EXPECT_EQ(session.Screen().find("Kunden-Adresse"), std::string::npos) << "nothing was written";
}
