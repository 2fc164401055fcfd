// The diskette phase of the build: prompts, labels, copies, further diskettes and the disk map on
// the first diskette, on real images in the default box of A:, on a device (a stand-in file or a
// loop device) and on folder drives.
#include "catalogue_build/diskettes.h"

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "catalogue_build/build_driver.h"
#include "catalogue_build/build_report.h"
#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "dealer_keys.h"
#include "diskette_images.h"
#include "platform/media/diskette.h"
#include "platform/media/diskette_tools.h"
#include "platform/dos/dos.h"
#include "platform/media/drive_setup.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"
#include "platform/host/settings.h"
#include "session.h"
#include "small_tmpfs.h"
#include "parameter_set/parameters.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPlaceholderByte = 1;

// A catalogue ready for the diskette phase: program files and KAT files in the program folder,
// FileTable, FileCount and LabelPrefix as the earlier phases leave them.
class DiskettePhase : public ::testing::Test {
 protected:
  void SetUp() override {
    TargetDrive = "A:";
    LabelPrefix = "DEMO";
  }

  void ProgramFiles(bool withBin = true) {
    session.WriteFile("VELKORA.EXE", "MZ catalogue program");
    if (withBin) session.WriteFile("VELKORA.BIN", "data file");
    control = "control records\xFF" + std::string(FileCount + 1, kPlaceholderByte) + "\xFF";
    session.WriteFile("VELKORA.ASS", control);
  }

  // KAT files of the given sizes as files 1, 2, ...
  void KatFiles(const std::vector<std::size_t>& sizes) {
    FileCount = static_cast<int>(sizes.size());
    for (int n = 1; n <= FileCount; ++n) {
      FileTable[n][0] = "TEXT" + std::to_string(n);
      FileTable[n][1] = ZeroPad4(n).substr(1);
      std::string bytes(sizes[n - 1], static_cast<char>('a' + n % 26));
      if (!bytes.empty()) bytes[0] = static_cast<char>(n);
      session.WriteFile(FileTable[n][1] + ".KAT", bytes);
    }
  }

  // Drive A: as the platform settings give it.
  void DriveA(DriveSettings::Type type, const fs::path& path, int formatKb = 1440) {
    PlatformIni().drives['A'].type = type;
    PlatformIni().drives['A'].path = path;
    PlatformIni().drives['A'].formatKb = formatKb;
    SetUpDrives(session.Folder(), PlatformIni());
  }

  // Drive A: as a folder of capacityBytes (a stick), the folder made in the program folder.
  fs::path Stick(const char* name, std::uint64_t capacityBytes) {
    const fs::path medium = session.Folder() / name;
    fs::create_directories(medium);
    PlatformIni().drives['A'].capacityBytes = capacityBytes;
    DriveA(DriveSettings::Type::kFolder, medium);
    return medium;
  }

  bool Create() {
    bool finished = false;
    session.Call([&] { finished = CreateDiskettes(); });
    return finished;
  }

  fs::path Image(int number) const { return BoxImage(session.Folder(), number); }

  // The disk-map record at the end of VELKORA.ASS on diskette 1.
  std::string MapOnDiskette(std::size_t files) const {
    std::string ass = ImageFile(Image(1), "VELKORA.ASS");
    return ass.size() < files + 2 ? ass : ass.substr(ass.size() - files - 2);
  }

  // A line as the screen shows it: wrapped at column 80 (long paths wrap), each row trimmed.
  static std::string Wrapped(const std::string& utf8) {
    std::u32string line;
    for (std::size_t i = 0; i < utf8.size();) {
      unsigned char lead = static_cast<unsigned char>(utf8[i]);
      std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      line += static_cast<char32_t>(i);  // the start of each character
      i += length;
    }
    std::string out;
    for (std::size_t start = 0; start < line.size(); start += 80) {
      std::size_t from = line[start],
                  to = start + 80 < line.size() ? line[start + 80] : utf8.size();
      std::string row = utf8.substr(from, to - from);
      if (to < utf8.size()) {
        while (!row.empty() && row.back() == ' ') row.pop_back();
        row += "\n";
      }
      out += row;
    }
    return out;
  }

  // The rows in order, each found after the one before on the screen.
  ::testing::AssertionResult ShowsInOrder(const std::vector<std::string>& rows) const {
    std::string screen = "\n" + session.Screen() + "\n";
    std::size_t at = 0;
    for (const auto& row : rows) {
      auto found = screen.find("\n" + Wrapped(row) + "\n", at);
      if (found == std::string::npos)
        return ::testing::AssertionFailure() << "missing row \"" << row << "\" in\n" << screen;
      at = found + 1;
    }
    return ::testing::AssertionSuccess();
  }

  Session session;
  std::string control;
};

const std::string kPromptOne =
    "  Bitte die  1. Diskette ins Laufwerk (A:) einlegen !!! (RETURN=START)";
const std::string kPromptTwo =
    "  Bitte die  2. Diskette ins Laufwerk (A:) einlegen !!! (RETURN=START)";

}  // namespace

TEST_F(DiskettePhase, FourthKatFileOf400KbGoesToDisketteTwoAndTheMapToDisketteOne) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({400000, 400000, 400000, 400000});
  ProgramFiles();
  session.Type("x").Press(keys::kEnter, 3);
  ASSERT_TRUE(Create());
  EXPECT_EQ(session.Beeps(), 1) << "only RETURN starts";

  for (int disk : {1, 2}) EXPECT_TRUE(ImageIsSound(Image(disk)));
  EXPECT_EQ(ImageLabel(Image(1)), "DEMO-01");
  EXPECT_EQ(ImageLabel(Image(2)), "DEMO-02");
  EXPECT_FALSE(fs::exists(Image(3)));
  std::string first = ImageListing(Image(1)), second = ImageListing(Image(2));
  for (const char* name : {"VELKORA  EXE", "VELKORA  ASS", "VELKORA  BIN", "001      KAT",
                           "002      KAT", "003      KAT"})
    EXPECT_NE(first.find(name), std::string::npos) << name << "\n" << first;
  EXPECT_EQ(first.find("004      KAT"), std::string::npos) << first;
  EXPECT_NE(second.find("004      KAT    400000"), std::string::npos) << second;
  EXPECT_NE(second.find("1 file"), std::string::npos) << second;
  EXPECT_EQ(ImageFile(Image(2), "004.KAT"), session.ReadFile("004.KAT"));

  EXPECT_EQ(Show(MapOnDiskette(4)), Show(Bytes({1, 1, 1, 2, 2, 255})));
  std::string ass = ImageFile(Image(1), "VELKORA.ASS");
  EXPECT_EQ(ass.substr(0, ass.size() - 6), control.substr(0, control.size() - 6));
  EXPECT_EQ(session.ReadFile("VELKORA.ASS"), control) << "the program folder keeps the placeholder";
  EXPECT_EQ(CurrentDrive(), 'C');

  EXPECT_TRUE(ShowsInOrder({"  Kopiere...003.KAT", "", kPromptTwo, "", "  Schreibe Disknummer... 2",
                            "  Kopiere...004.KAT", "", "  ACHTUNG - ACHTUNG - ACHTUNG", "",
                            kPromptOne, "", "", "  So das war's...", ""}));

  // A second build onto the same, now used diskettes: each copy replaces its old one.
  session.Press(keys::kEnter, 3);
  ASSERT_TRUE(Create());
  EXPECT_FALSE(fs::exists(Image(3)));
  EXPECT_EQ(Show(MapOnDiskette(4)), Show(Bytes({1, 1, 1, 2, 2, 255})));
}

TEST_F(DiskettePhase, WithoutConvertedFilesOnlyTheProgramFilesGoOnOneDiskette) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({});
  ProgramFiles();
  session.WriteFile("VELKORA.PIC", "picture");
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_EQ(Show(MapOnDiskette(0)), Show(Bytes({1, 255})));
  std::string listing = ImageListing(Image(1));
  EXPECT_NE(listing.find("4 files"), std::string::npos) << listing;
  EXPECT_NE(listing.find("VELKORA  PIC"), std::string::npos) << listing;
  EXPECT_TRUE(ImageIsSound(Image(1)));
  EXPECT_FALSE(fs::exists(Image(2)));
  EXPECT_EQ(session.Screen().find("ACHTUNG"), std::string::npos);
  EXPECT_TRUE(ShowsInOrder({"  Jetzt lege ich Ihre Velkora-Disketten an...", "", kPromptOne, "",
                            "  Schreibe Disknummer... 1", "  Kopiere...VELKORA.EXE",
                            "  Kopiere...VELKORA.ASS", "  Kopiere...VELKORA.BIN",
                            "  Kopiere...VELKORA.PIC", "", "  So das war's...", ""}));
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DiskettePhase, AMissingKatFileIsNamedAndTheSetGoesOn) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({100, 200, 300});
  ProgramFiles();
  fs::remove(session.Folder() / "002.KAT");
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_TRUE(
      ShowsInOrder({"  Kopiere...VELKORA.BIN", "  Kopiere...001.KAT", "  Kopiere...002.KAT",
                    "  ACHTUNG: 002.KAT fehlt im Programmverzeichnis und wird nicht kopiert.",
                    "  Kopiere...003.KAT", "", "  So das war's..."}));
  std::string listing = ImageListing(Image(1));
  EXPECT_EQ(listing.find("002      KAT"), std::string::npos) << listing;
  EXPECT_EQ(Show(MapOnDiskette(3)), Show(Bytes({1, 1, 1, 1, 255})));
  EXPECT_NE(std::find(BuildNotices().begin(), BuildNotices().end(),
                      "ACHTUNG: 002.KAT fehlt im Programmverzeichnis und wird nicht kopiert."),
            BuildNotices().end());
}

TEST_F(DiskettePhase, WithoutTheCatalogueProgramNoDisketteIsAskedForAndTheBoxStaysAsItWas) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({100});
  ProgramFiles();
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  const std::string earlierSet = ReadWhole(Image(1));
  struct Case {
    const char* file;
    bool folderInstead;  // a folder of that name: there, but no file to read
    const char* firstRow;
  } cases[] = {
      {"VELKORA.EXE", false, "  FEHLER: VELKORA.EXE fehlt im Programmverzeichnis C:\\."},
      {"VELKORA.BIN", false, "  FEHLER: VELKORA.BIN fehlt im Programmverzeichnis C:\\."},
      {"VELKORA.BIN", true, "  FEHLER: C:\\VELKORA.BIN kann nicht gelesen werden ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.folderInstead ? " as a folder" : " missing"));
    ProgramFiles();
    fs::remove(session.Folder() / c.file);
    if (c.folderInstead) fs::create_directory(session.Folder() / c.file);
    ResetBuildReport();
    session.Call([] { ClearScreen(); });
    EXPECT_FALSE(Create());
    const std::string screen = session.Screen();
    EXPECT_NE(screen.find(c.firstRow), std::string::npos) << screen;
    EXPECT_NE(screen.find("  VELKORA.EXE und VELKORA.BIN sind das Katalogprogramm und geh"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("  Die Erstellung der Disketten wurde abgebrochen."), std::string::npos);
    EXPECT_EQ(screen.find("Diskette ins Laufwerk"), std::string::npos) << "no diskette asked for";
    EXPECT_EQ(ReadWhole(Image(1)), earlierSet) << "nothing formatted or labelled";
    ASSERT_EQ(BuildNotices().size(), 1u);
    EXPECT_EQ(Show(BuildNotices()[0]).substr(0, 11), std::string(c.file));
    EXPECT_EQ(CurrentDrive(), 'C');
    fs::remove_all(session.Folder() / c.file);
  }
}

TEST_F(DiskettePhase, ProgramFilesLargerThanADisketteStopTheBuildInsteadOfMakingASetWithoutThem) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({10});
  ProgramFiles();
  session.WriteFile("VELKORA.EXE", std::string(1460000, 'E'));
  session.Press(keys::kEnter);
  ASSERT_FALSE(Create());
  EXPECT_TRUE(ShowsInOrder(
      {"  Kopiere...VELKORA.EXE", "  Kopiere...VELKORA.BIN",
       "  FEHLER: VELKORA.EXE konnte nicht fehlerfrei auf die Diskette kopiert werden (D",
       "iskette voll).", "",
       "  Ohne VELKORA.EXE taugt die 1. Diskette nicht: bitte eine leere nehmen.",
       "  Die Erstellung der Disketten wurde abgebrochen."}));
  EXPECT_EQ(ImageListing(Image(1)).find("VELKORA  EXE"), std::string::npos);
  EXPECT_TRUE(ImageIsSound(Image(1)));
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DiskettePhase, WithoutAValidTargetDriveNoDisketteIsAskedFor) {
  KatFiles({10});
  ProgramFiles();
  for (const char* drive : {"", " ", "A", "C:", "c:", "Q:", "AB:", "@"}) {
    TargetDrive = drive;
    ASSERT_FALSE(Create()) << "TargetDrive \"" << drive << "\"";
    EXPECT_TRUE(ShowsInOrder({"  Bitte zuerst über (F2) das Ziellaufwerk setzen (A: oder B:)."}))
        << drive;
    EXPECT_FALSE(fs::exists(session.Folder() / "diskettes")) << drive;
    EXPECT_EQ(session.ReadFile("VELKORA.ASS"), control) << drive;
  }
}

TEST_F(DiskettePhase, KatFileLargerThanAnEmptyDisketteStopsBeforeTheFirstPrompt) {
  SKIP_WITHOUT_MTOOLS();
  PlatformIni().drives['A'].formatKb = 360;
  SetUpDrives(session.Folder(), PlatformIni());
  KatFiles({1000, 400000});
  ProgramFiles();
  ASSERT_FALSE(Create());
  EXPECT_TRUE(
      ShowsInOrder({"  002.KAT ist mit 400000 Bytes größer als eine leere Diskette (362496 Bytes).",
                    "  Die Erstellung der Disketten wurde abgebrochen."}));
  EXPECT_FALSE(fs::exists(Image(1)));
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DiskettePhase, FullRootDirectoryContinuesTheSetOnTheNextDiskette) {
  SKIP_WITHOUT_MTOOLS();
  // 224 root entries on 1.44 MB: the label, three program files and 220 KAT files. The set is
  // planned from the geometry, so the 221st file goes to diskette 2 without a failed copy.
  KatFiles(std::vector<std::size_t>(223, 10));
  ProgramFiles();
  session.Press(keys::kEnter, 3);
  ASSERT_TRUE(Create());
  EXPECT_TRUE(ShowsInOrder({"  Kopiere...220.KAT", "", kPromptTwo, "", "  Schreibe Disknummer... 2",
                            "  Kopiere...221.KAT", "  Kopiere...222.KAT", "  Kopiere...223.KAT"}));
  EXPECT_EQ(session.Screen().find("FEHLER"), std::string::npos) << session.Screen();
  std::string map(220, 1);
  map += std::string(3, 2) + "\x02\xFF";
  EXPECT_EQ(Show(MapOnDiskette(223)), Show(map));
  EXPECT_NE(ImageListing(Image(1)).find("220      KAT"), std::string::npos);
  EXPECT_EQ(ImageListing(Image(1)).find("221      KAT"), std::string::npos);
  EXPECT_NE(ImageListing(Image(2)).find("3 files"), std::string::npos);
  for (int disk : {1, 2}) EXPECT_TRUE(ImageIsSound(Image(disk)));
}

TEST_F(DiskettePhase, SetOf255DiskettesStopsWithAMessage) {
  // A folder drive whose medium holds one KAT file: the dealer puts in an empty one for each
  // further diskette, and the set would need 255.
  const fs::path medium = Stick("medium", 3000);
  KatFiles(std::vector<std::size_t>(255, 2000));
  ProgramFiles();
  DealerKeys dealer;
  for (int disk = 1; disk <= 254; ++disk)
    dealer.Add(keys::kEnter, [&] {
      fs::remove_all(medium);
      fs::create_directories(medium);
    });
  InstallKeySource(&dealer);
  ASSERT_FALSE(Create());
  InstallKeySource(&session.Keys());
  EXPECT_TRUE(
      ShowsInOrder({"  Bitte die 54. Diskette ins Laufwerk (A:) einlegen !!! (RETURN=START)", "",
                    "  Schreibe Disknummer... 254", "  Kopiere...254.KAT", "",
                    "  Dieser Katalog bräuchte 255 oder mehr Disketten.",
                    "  Die Erstellung der Disketten wurde abgebrochen."}));
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DiskettePhase, FullStickIsAskedForAgainWithTheSameNumber) {
  // A folder drive (a stick) that still holds another's files: diskette 2 has no room, so it is
  // asked for again as diskette 2 instead of being counted empty; the dealer clears it.
  const fs::path medium = Stick("medium", 3000);
  KatFiles({2000, 2000});
  ProgramFiles();
  DealerKeys dealer;
  dealer.Add(keys::kEnter);
  dealer.Add(keys::kEnter, [&] {
    fs::remove_all(medium);
    fs::create_directories(medium);
    std::ofstream(medium / "FREMD.DAT") << std::string(2500, 'f');
  });
  dealer.Add(keys::kEnter, [&] { fs::remove(medium / "FREMD.DAT"); });
  // Diskette 1 again for the disk map.
  dealer.Add(keys::kEnter,
             [&] { fs::copy_file(session.Folder() / "VELKORA.ASS", medium / "VELKORA.ASS"); });
  InstallKeySource(&dealer);
  ASSERT_TRUE(Create());
  InstallKeySource(&session.Keys());
  EXPECT_TRUE(ShowsInOrder({kPromptTwo, "", "  Schreibe Disknummer... 2", "  (ESC = Abbruch)", "",
                            kPromptTwo, "", "  Schreibe Disknummer... 2", "  Kopiere...002.KAT"}));
  EXPECT_EQ(session.Screen().find("3. Diskette"), std::string::npos);
  EXPECT_TRUE(ShowsInOrder({"  Der Diskettensatz hat 2 Disketten."}));
  EXPECT_TRUE(fs::exists(medium / "002.KAT"));
}

TEST_F(DiskettePhase, StickThatKeepsRefusingAFileCanBeGivenUpWithEscape) {
  // 001.KAT on the stick is a link out of the drive: its copy fails on every stick the dealer
  // offers. Each request after a failed copy says "(ESC = Abbruch)", and ESC does give up.
  const fs::path medium = Stick("stick", 100000);
  KatFiles({100});
  ProgramFiles();
  fs::create_symlink(session.Folder() / "draussen", medium / "001.KAT");
  session.Press(keys::kEnter).Press(keys::kEnter).Press(keys::kEscape);
  ASSERT_FALSE(Create());
  const std::string failed =
      "  FEHLER: 001.KAT konnte nicht fehlerfrei auf die Diskette kopiert werden (Verweis führt "
      "aus dem Laufwerk hinaus).";
  EXPECT_TRUE(ShowsInOrder({"  Kopiere...001.KAT", failed, "", kPromptTwo, "",
                            "  Schreibe Disknummer... 2", "  Kopiere...001.KAT", failed,
                            "  (ESC = Abbruch)", "", kPromptTwo, "", "", "  Die 2. Diskette fehlt.",
                            "  Die Erstellung der Disketten wurde abgebrochen."}));
  EXPECT_FALSE(fs::exists(session.Folder() / "draussen"));
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DiskettePhase, ControlFileMissingOnDisketteOneAsksForItAgain) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({800000, 800000});
  ProgramFiles();
  const std::string image = Quoted(Image(1));
  DealerKeys dealer;
  dealer.Add(keys::kEnter);
  dealer.Add(keys::kEnter);
  dealer.Add(keys::kEnter, [&] { RunOnHost("mdel -i " + image + " ::/VELKORA.ASS"); });
  dealer.Add(keys::kEnter, [&] {
    RunOnHost("mcopy -i " + image + " " + Quoted(session.Folder() / "VELKORA.ASS") +
              " ::/VELKORA.ASS");
  });
  InstallKeySource(&dealer);
  ASSERT_TRUE(Create());
  EXPECT_TRUE(ShowsInOrder({"  ACHTUNG - ACHTUNG - ACHTUNG", "", kPromptOne, "",
                            "  [VELKORA.ASS] im Laufwerk (A:) fehlt auf der Diskette.",
                            "  (ESC = Abbruch ohne Diskettenverzeichnis)", kPromptOne, "", "",
                            "  So das war's..."}));
  EXPECT_EQ(Show(MapOnDiskette(2)), Show(Bytes({1, 2, 2, 255})));

  // A control file that is not this build's is left alone; ESC gives up.
  KatFiles({800000, 800000});
  DealerKeys giveUp;
  giveUp.Add(keys::kEnter);
  giveUp.Add(keys::kEnter);
  giveUp.Add(keys::kEnter, [&] {
    session.WriteFile("OTHER.ASS", "another catalogue\xFF\x01\x01\xFF");
    RunOnHost("mcopy -o -i " + image + " " + Quoted(session.Folder() / "OTHER.ASS") +
              " ::/VELKORA.ASS");
  });
  giveUp.Add(keys::kEscape);
  InstallKeySource(&giveUp);
  ASSERT_FALSE(Create());
  InstallKeySource(&session.Keys());
  EXPECT_TRUE(ShowsInOrder({"  [VELKORA.ASS] im Laufwerk (A:) gehört nicht zu diesem Katalog.",
                            "  (ESC = Abbruch ohne Diskettenverzeichnis)", kPromptOne, "", "",
                            "  Das Diskettenverzeichnis fehlt auf der 1. Diskette."}));
  EXPECT_EQ(ImageFile(Image(1), "VELKORA.ASS"), "another catalogue\xFF\x01\x01\xFF");
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DiskettePhase, FirstDisketteThatCannotTakeTheMapSaysWhy) {
  SKIP_WITHOUT_MTOOLS();
  // The image of diskette 1 immutable when it is asked for again: a write-protect tab that stops
  // even root. The message says why; once writable again, it takes the map.
  REQUIRE_OR_SKIP(geteuid() == 0 && HostHasTool("chattr"), "root and chattr (e2fsprogs)");
  KatFiles({800000, 800000});
  ProgramFiles();
  const std::string image = Quoted(Image(1));
  DealerKeys dealer;
  dealer.Add(keys::kEnter);
  dealer.Add(keys::kEnter);
  bool immutable = false;
  dealer.Add(keys::kEnter,
             [&] { immutable = RunOnHost("chattr +i " + image + " 2>/dev/null").code == 0; });
  dealer.Add(keys::kEnter, [&] { RunOnHost("chattr -i " + image); });
  InstallKeySource(&dealer);
  ASSERT_TRUE(Create());
  InstallKeySource(&session.Keys());
  REQUIRE_OR_SKIP(immutable, "a file system that keeps chattr +i");
  EXPECT_TRUE(ShowsInOrder({"  ACHTUNG - ACHTUNG - ACHTUNG", "", kPromptOne, "",
                            "  [VELKORA.ASS] im Laufwerk (A:) konnte nicht geändert werden "
                            "(keine Schreibberechtigung).",
                            "  (ESC = Abbruch ohne Diskettenverzeichnis)", kPromptOne, "", "",
                            "  So das war's..."}));
  EXPECT_EQ(Show(MapOnDiskette(2)), Show(Bytes({1, 2, 2, 255})));
}

TEST_F(DiskettePhase, LabelPrefixCharactersNeverChangeWhatIsDone) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({10});
  ProgramFiles();
  LabelPrefix = "A&B>NUL";
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_TRUE(
      ShowsInOrder({"  Schreibe Disknummer... 1",
                    "  ACHTUNG: Die Bezeichnung A&B>NUL-01 hat Zeichen, die DOS nicht erlaubt.",
                    "  Kopiere...VELKORA.EXE"}));
  EXPECT_EQ(ImageLabel(Image(1)), "");
  EXPECT_NE(ImageListing(Image(1)).find("4 files"), std::string::npos);
  EXPECT_TRUE(ImageIsSound(Image(1)));

  // Eight characters make the longest label DOS has: eleven.
  LabelPrefix = "KATALOG&";
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_EQ(ImageLabel(Image(1)), "KATALOG&-01");
}

TEST_F(DiskettePhase, EveryBuildMakesAFreshSetAndTheBoxHoldsExactlyIt) {
  SKIP_WITHOUT_MTOOLS();
  // Last month's set: three diskettes, the first one also holding a file of the dealer's.
  KatFiles({700000, 700000, 700000, 700000, 700000});
  ProgramFiles();
  session.Press(keys::kEnter, 4);
  ASSERT_TRUE(Create());
  ASSERT_TRUE(fs::exists(Image(3)));
  ASSERT_EQ(RunOnHost("mlabel -i " + Quoted(Image(1)) + " ::ALT").code, 0);
  session.WriteFile("ALT.DAT", "old");
  ASSERT_EQ(RunOnHost("mcopy -i " + Quoted(Image(1)) + " " + Quoted(session.Folder() / "ALT.DAT") +
                      " ::/ALT.DAT")
                .code,
            0);
  std::ofstream(session.Folder() / "diskettes" / "a" / "notes.txt") << "the dealer's own";

  // This month's set fits on one diskette.
  KatFiles({100, 200});
  ProgramFiles();
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  std::string listing = ImageListing(Image(1));
  for (const char* gone : {"ALT      DAT", "003      KAT", "004      KAT"})
    EXPECT_EQ(listing.find(gone), std::string::npos) << gone << "\n" << listing;
  EXPECT_NE(listing.find("5 files"), std::string::npos) << listing;
  EXPECT_EQ(ImageLabel(Image(1)), "DEMO-01");
  EXPECT_TRUE(ImageIsSound(Image(1)));
  EXPECT_FALSE(fs::exists(Image(2)));
  EXPECT_FALSE(fs::exists(Image(3)));
  EXPECT_TRUE(fs::exists(session.Folder() / "diskettes" / "a" / "notes.txt"));
  EXPECT_EQ(Show(MapOnDiskette(2)), Show(Bytes({1, 1, 1, 255})));
  const std::string box = (session.Folder() / "diskettes" / "a").string();
  EXPECT_NE(
      session.Screen().find("  Der Diskettensatz hat 1 Diskette.\n  Die Abbilder (disk01.img) "
                            "stehen in "),
      std::string::npos)
      << session.Screen();

  // A set of two says so, and names both images.
  KatFiles({900000, 900000});
  ProgramFiles();
  session.Press(keys::kEnter, 3);
  ASSERT_TRUE(Create());
  EXPECT_TRUE(ShowsInOrder({"  Der Diskettensatz hat 2 Disketten.", "", "  So das war's..."}));
  EXPECT_TRUE(ShowsInOrder({"  Die Abbilder (disk01.img bis disk02.img) stehen in " + box + "."}));
}

TEST_F(DiskettePhase, ImageOfAnEarlierSetThatCannotBeRemovedIsNamed) {
  SKIP_WITHOUT_MTOOLS();
  REQUIRE_OR_SKIP(geteuid() == 0 && HostHasTool("chattr"), "root and chattr (e2fsprogs)");
  // Last month's set of three; its third image is immutable, so that not even root removes it.
  for (int number = 1; number <= 3; ++number) {
    fs::create_directories(Image(number).parent_path());
    ASSERT_EQ(RunOnHost("mformat -C -f 1440 -i " + Quoted(Image(number)) + " ::").code, 0);
  }
  struct Immutable {
    std::string file;
    bool set = RunOnHost("chattr +i " + file + " 2>/dev/null").code == 0;
    ~Immutable() { RunOnHost("chattr -i " + file); }
  } third{Quoted(Image(3))};
  REQUIRE_OR_SKIP(third.set, "a file system that keeps chattr +i");
  KatFiles({100});
  ProgramFiles();
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_FALSE(fs::exists(Image(2)));
  EXPECT_TRUE(fs::exists(Image(3)));
  EXPECT_TRUE(ShowsInOrder(
      {"  Der Diskettensatz hat 1 Diskette.",
       "  ACHTUNG: disk03.img eines früheren Satzes konnte nicht entfernt werden (keine "
       "Zugriffsberechtigung).",
       "", "  So das war's..."}));
}

TEST_F(DiskettePhase, UnreadableOrWriteProtectedSpillDisketteIsAskedForAgainWithItsNumber) {
  SKIP_WITHOUT_MTOOLS();
  struct Case {
    const char* fault;
    std::function<void(const fs::path&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"random bytes",
       [](const fs::path& image) {
         std::mt19937 random(7);
         std::string bytes(1474560, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         std::ofstream(image, std::ios::binary) << bytes;
       },
       "  ACHTUNG: Die Diskette im Laufwerk (A:) ist nicht lesbar."},
      {"read-only image",
       [](const fs::path& image) {
         RunOnHost("mformat -C -f 1440 -i " + Quoted(image) + " ::");
         fs::permissions(image, fs::perms::owner_read | fs::perms::group_read);
       },
       "  ACHTUNG: Die Diskette im Laufwerk (A:) ist schreibgeschützt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    fs::remove_all(session.Folder() / "diskettes");
    fs::create_directories(session.Folder() / "diskettes" / "a");
    c.spoil(Image(2));
    const std::string spoilt = ImageFile(Image(2), "");
    KatFiles({400000, 400000, 400000, 400000});
    ProgramFiles();
    DealerKeys dealer;
    dealer.Add(keys::kEnter);
    dealer.Add(keys::kEnter);
    dealer.Add(keys::kEnter, [&] { fs::remove(Image(2)); });  // another diskette
    dealer.Add(keys::kEnter);
    InstallKeySource(&dealer);
    ASSERT_TRUE(Create());
    InstallKeySource(&session.Keys());
    EXPECT_TRUE(
        ShowsInOrder({"  Kopiere...003.KAT", "", kPromptTwo, "", c.message, "  (ESC = Abbruch)",
                      kPromptTwo, "", "  Schreibe Disknummer... 2", "  Kopiere...004.KAT"}));
    if (std::string(c.fault) == "random bytes") {
      EXPECT_TRUE(ShowsInOrder(
          {c.message, "  (" + Image(2).string() + " ist kein Abbild einer Diskette mit 1440 KB)",
           "  (ESC = Abbruch)"}));
    }
    EXPECT_EQ(session.Screen().find("größer als eine leere Diskette"), std::string::npos);
    EXPECT_EQ(session.Screen().find("3. Diskette"), std::string::npos);
    EXPECT_EQ(Show(MapOnDiskette(4)), Show(Bytes({1, 1, 1, 2, 2, 255})));
    EXPECT_EQ(ImageLabel(Image(2)), "DEMO-02");
    EXPECT_EQ(ImageFile(Image(2), "004.KAT"), session.ReadFile("004.KAT"));
    EXPECT_TRUE(ImageIsSound(Image(2)));
    EXPECT_FALSE(fs::exists(Image(3)));
  }
}

TEST_F(DiskettePhase, FullHostDiskUnderTheBoxStopsThePhaseWithItsCause) {
  SKIP_WITHOUT_MTOOLS();
  REQUIRE_OR_SKIP(geteuid() == 0, "root (a small tmpfs as the image box)");
  // Room for one image and a little more.
  const fs::path box = session.Folder() / "diskettes" / "a";
  fs::create_directories(box);
  ASSERT_EQ(mount("tmpfs", box.c_str(), "tmpfs", 0, "size=1600k"), 0) << std::strerror(errno);
  struct Unmount {
    fs::path place;
    ~Unmount() { umount(place.c_str()); }
  } unmount{box};
  KatFiles({1000000, 1000000});
  ProgramFiles();
  const std::string controlBefore = session.ReadFile("VELKORA.ASS");
  session.Press(keys::kEnter, 2);
  ASSERT_FALSE(Create());
  EXPECT_TRUE(ShowsInOrder({"  FEHLER: Kein Platz für die 2. Diskette (" + box.string() +
                            "/disk02.img): Datenträger voll."}));
  EXPECT_TRUE(ShowsInOrder({"", "  Die Erstellung der Disketten wurde abgebrochen."}));
  EXPECT_EQ(session.Screen().find("größer als eine leere Diskette"), std::string::npos);
  EXPECT_FALSE(fs::exists(Image(2))) << "no image of a diskette that could not be made";
  EXPECT_EQ(session.ReadFile("VELKORA.ASS"), controlBefore) << "the control file is kept";
  EXPECT_TRUE(ImageIsSound(Image(1)));
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DiskettePhase, DeviceDriveNamesEachMissingDisketteAndWritesTheOneThatIsThere) {
  SKIP_WITHOUT_MTOOLS();
  // A regular file stands in for the floppy device: missing (no such device), empty (no diskette
  // in the drive), without write bits (write-protected), then a formatted diskette.
  const fs::path device = session.Folder() / "fd0";
  DriveA(DriveSettings::Type::kDevice, device);
  KatFiles({1000, 2000});
  ProgramFiles();
  DealerKeys dealer;
  dealer.Add(keys::kEnter);
  dealer.Add(keys::kEnter, [&] { std::ofstream{device}; });
  dealer.Add(keys::kEnter, [&] {
    fs::remove(device);
    RunOnHost("mformat -C -f 1440 -i " + Quoted(device) + " ::");
    fs::permissions(device, fs::perms::owner_read);
  });
  dealer.Add(keys::kEnter, [&] { fs::permissions(device, fs::perms::owner_all); });
  InstallKeySource(&dealer);
  ASSERT_TRUE(Create());
  InstallKeySource(&session.Keys());
  EXPECT_TRUE(ShowsInOrder(
      {"  ACHTUNG: Das Gerät " + device.string() + " für Laufwerk (A:) gibt es nicht.",
       "  (ESC = Abbruch)", kPromptOne, "", "  ACHTUNG: Im Laufwerk (A:) liegt keine Diskette.",
       "  (ESC = Abbruch)", kPromptOne, "",
       "  ACHTUNG: Die Diskette im Laufwerk (A:) ist schreibgeschützt.", "  (ESC = Abbruch)",
       kPromptOne, "", "  Schreibe Disknummer... 1", "  Kopiere...VELKORA.EXE",
       "  Kopiere...002.KAT", "", "  Der Diskettensatz hat 1 Diskette.", "", "  So das war's..."}));
  EXPECT_EQ(session.Screen().find("Abbilder"), std::string::npos) << "a device has no images";
  EXPECT_TRUE(fs::is_regular_file(device));
  EXPECT_TRUE(ImageIsSound(device));
  EXPECT_EQ(ImageLabel(device), "DEMO-01");
  EXPECT_EQ(ImageFile(device, "002.KAT"), session.ReadFile("002.KAT"));
  std::string ass = ImageFile(device, "VELKORA.ASS");
  ASSERT_GE(ass.size(), 4u);
  EXPECT_EQ(Show(ass.substr(ass.size() - 4)), Show(Bytes({1, 1, 1, 255})));
}

TEST_F(DiskettePhase, DrivePathsThatAreNoDiskettesAreNamedAndNeverMadeIntoFolders) {
  fs::create_directories(session.Folder() / "ordner");
  session.WriteFile("datei", "x");
  SKIP_WITHOUT_MTOOLS();
  ASSERT_EQ(RunOnHost("mformat -C -f 1440 -i " + Quoted(session.Folder() / "gross") + " ::").code,
            0);
  fs::resize_file(session.Folder() / "gross", 64u << 20);
  struct Case {
    DriveSettings::Type type;
    fs::path path;
    std::string message;
  };
  const fs::path folder = session.Folder();
  const Case cases[] = {
      {DriveSettings::Type::kDevice, folder / "ordner",
       "  ACHTUNG: " + (folder / "ordner").string() +
           " ist ein Ordner und kein Diskettenlaufwerk."},
      {DriveSettings::Type::kDiskette, folder / "datei",
       "  ACHTUNG: " + (folder / "datei").string() +
           " ist eine Datei und kein Ordner für Diskettenabbilder."},
      // A device as big as a disk or a stick is never formatted as a diskette.
      {DriveSettings::Type::kDevice, folder / "gross",
       "  ACHTUNG: " + (folder / "gross").string() +
           " ist größer als eine Diskette und wird nicht beschrieben."},
      // A diskette drive's path in /dev names a device, even where there is none.
      {DriveSettings::Type::kDiskette, "/dev/velkora-no-such-fd",
       "  ACHTUNG: Das Gerät /dev/velkora-no-such-fd für Laufwerk (A:) gibt es nicht."},
      // A folder drive's folder (a stick's mount point) is not made either.
      {DriveSettings::Type::kFolder, folder / "fehlt" / "stick",
       "  ACHTUNG: Den Ordner " + (folder / "fehlt" / "stick").string() +
           " für Laufwerk (A:) gibt es nicht."},
      // A box is made only as the folder the dealer named, never with the folders above it.
      {DriveSettings::Type::kDiskette, folder / "fehlt" / "box",
       "  ACHTUNG: Den Ordner " + (folder / "fehlt" / "box").string() +
           " für Laufwerk (A:) gibt es nicht."},
  };
  KatFiles({10});
  ProgramFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    DriveA(c.type, c.path);
    session.Press(keys::kEnter).Press(keys::kEscape);
    ASSERT_FALSE(Create());
    EXPECT_TRUE(ShowsInOrder({kPromptOne, "", c.message, "  (ESC = Abbruch)", kPromptOne, "", "",
                              "  Die 1. Diskette fehlt.",
                              "  Die Erstellung der Disketten wurde abgebrochen."}));
    EXPECT_FALSE(fs::exists("/dev/velkora-no-such-fd"));
    EXPECT_FALSE(fs::exists(folder / "fehlt"));
    EXPECT_TRUE(fs::is_regular_file(folder / "datei"));
    EXPECT_TRUE(fs::is_empty(folder / "ordner"));
    EXPECT_EQ(fs::file_size(folder / "gross"), 64u << 20);
  }
}

TEST_F(DiskettePhase, LoopDeviceIsWrittenAsAFloppyDrive) {
  SKIP_WITHOUT_MTOOLS();
  REQUIRE_OR_SKIP(geteuid() == 0, "root (loop devices)");
  REQUIRE_OR_SKIP(HostHasTool("losetup"), "losetup (Debian package mount)");
  LoopDevicesHeld held;
  const fs::path backing = session.Folder() / "floppy.img";
  ASSERT_EQ(RunOnHost("mformat -C -f 1440 -i " + Quoted(backing) + " ::").code, 0);
  struct Loop {
    std::string device;
    explicit Loop(const std::string& options) {
      device = RunOnHost("losetup -f --show " + options).output;
      while (!device.empty() && device.back() == '\n') device.pop_back();
    }
    ~Loop() {
      if (device.rfind("/dev/", 0) == 0) RunOnHost("losetup -d " + device);
    }
  };
  KatFiles({400000, 400000, 400000, 400000});
  ProgramFiles();
  {
    // Write-protected: the loop device is read-only.
    Loop loop("-r " + Quoted(backing));
    ASSERT_EQ(loop.device.rfind("/dev/loop", 0), 0u) << loop.device;
    DriveA(DriveSettings::Type::kDiskette, loop.device);  // a device, found by its path
    session.Press(keys::kEnter).Press(keys::kEscape);
    ASSERT_FALSE(Create());
    EXPECT_TRUE(ShowsInOrder(
        {kPromptOne, "", "  ACHTUNG: Die Diskette im Laufwerk (A:) ist schreibgeschützt."}));
  }
  Loop loop(Quoted(backing));
  ASSERT_EQ(loop.device.rfind("/dev/loop", 0), 0u) << loop.device;
  {
    // A loop device with nothing behind it is a drive without a diskette: one whose node is
    // there (losetup -f may name one that is made only when it is bound).
    std::string empty;
    for (int number = 0; number < 64 && empty.empty(); ++number) {
      std::string candidate = "/dev/loop" + std::to_string(number);
      if (fs::exists(candidate) && RunOnHost("losetup " + candidate).code != 0) empty = candidate;
    }
    ASSERT_FALSE(empty.empty()) << "no unbound loop device";
    DriveA(DriveSettings::Type::kDiskette, empty);
    session.Press(keys::kEnter).Press(keys::kEscape);
    ASSERT_FALSE(Create());
    // (Unless another test took the free device meanwhile.)
    if (RunOnHost("losetup " + empty).code != 0) {
      EXPECT_TRUE(
          ShowsInOrder({kPromptOne, "", "  ACHTUNG: Im Laufwerk (A:) liegt keine Diskette."}));
    }
  }
  DriveA(DriveSettings::Type::kDiskette, loop.device);
  // The same device holds each diskette of the set in turn: the dealer changes it.
  DealerKeys dealer;
  dealer.Add(keys::kEnter);
  std::string firstDiskette;
  dealer.Add(keys::kEnter, [&] {
    RunOnHost("sync");
    std::ifstream in(backing, std::ios::binary);
    firstDiskette.assign(std::istreambuf_iterator<char>(in), {});
  });
  dealer.Add(keys::kEnter,
             [&] { std::ofstream(backing, std::ios::binary | std::ios::in) << firstDiskette; });
  InstallKeySource(&dealer);
  ASSERT_TRUE(Create());
  InstallKeySource(&session.Keys());
  EXPECT_TRUE(ShowsInOrder({"  Kopiere...003.KAT", "", kPromptTwo, "", "  Schreibe Disknummer... 2",
                            "  Kopiere...004.KAT", "", "  ACHTUNG - ACHTUNG - ACHTUNG", "",
                            kPromptOne, "", "", "  Der Diskettensatz hat 2 Disketten."}));
  RunOnHost("sync");
  EXPECT_TRUE(ImageIsSound(backing));
  EXPECT_EQ(ImageLabel(backing), "DEMO-01");
  std::string ass = ImageFile(backing, "VELKORA.ASS");
  EXPECT_EQ(Show(ass.substr(ass.size() - 6)), Show(Bytes({1, 1, 1, 2, 2, 255})));
  EXPECT_NE(ImageListing(backing).find("003      KAT"), std::string::npos);
}

TEST_F(DiskettePhase, FloppyDriveOfAGroupTheUserIsNotInSaysWhoMayUseIt) {
  REQUIRE_OR_SKIP(geteuid() == 0, "root (a device node, and a user other than root)");
  // A floppy drive's node as Debian makes it: brw-rw---- root disk. The dealer's user (here
  // nobody) is not in the group.
  const group* disk = getgrnam("disk");
  REQUIRE_OR_SKIP(disk != nullptr, "the group disk");
  const fs::path node = session.Folder() / "fd0";
  REQUIRE_OR_SKIP(mknod(node.c_str(), S_IFBLK | 0660, makedev(2, 0)) == 0,
                  std::string("mknod: ") + std::strerror(errno));
  ASSERT_EQ(chown(node.c_str(), 0, disk->gr_gid), 0);
  ASSERT_EQ(chmod(node.c_str(), 0660), 0);
  fs::permissions(session.Folder(), fs::perms::all);
  DriveA(DriveSettings::Type::kDevice, node);
  KatFiles({10});
  ProgramFiles();
  session.Press(keys::kEnter).Press(keys::kEscape);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    bool finished = Create();
    std::string screen = session.Screen();
    _exit(write(pipeEnds[1], screen.data(), screen.size()) < 0 || finished ? 1 : 0);
  }
  close(pipeEnds[1]);
  std::string screen;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    screen.append(buffer, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  REQUIRE_OR_SKIP(WEXITSTATUS(status) != 77, "a user other than root (setuid to nobody failed)");
  EXPECT_EQ(WEXITSTATUS(status), 0) << screen;
  const std::string expected = "\n" + kPromptOne + "\n\n" +
                               Wrapped("  ACHTUNG: Keine Zugriffsberechtigung für das Gerät " +
                                       node.string() + " (Laufwerk (A:)).") +
                               "\n"
                               "  Nur die Gruppe disk darf es benutzen: als Verwalter (root)\n"
                               "    adduser nobody disk\n"
                               "  eingeben, dann neu anmelden.\n"
                               "  (ESC = Abbruch)\n";
  EXPECT_NE(screen.find(expected), std::string::npos) << screen;
}

TEST_F(DiskettePhase, FolderDriveLabelsItsFatMountOrSaysOnceThatAFolderHasNone) {
  const fs::path medium = Stick("stick", 3000);
  KatFiles({2000, 2000});
  ProgramFiles();
  DealerKeys dealer;
  dealer.Add(keys::kEnter);
  dealer.Add(keys::kEnter, [&] {
    fs::remove_all(medium);
    fs::create_directories(medium);
  });
  dealer.Add(keys::kEnter,
             [&] { fs::copy_file(session.Folder() / "VELKORA.ASS", medium / "VELKORA.ASS"); });
  InstallKeySource(&dealer);
  ASSERT_TRUE(Create());
  InstallKeySource(&session.Keys());
  const std::string notice =
      "  HINWEIS: Laufwerk (A:) ist ein Ordner und hat keine Diskettenbezeichnung.";
  EXPECT_TRUE(ShowsInOrder({"  Schreibe Disknummer... 1", notice, "  Kopiere...VELKORA.EXE"}));
  std::string screen = session.Screen();
  EXPECT_EQ(screen.find(notice.substr(2)), screen.rfind(notice.substr(2))) << "said once";
}

// A stick's mount point with the stick not mounted is an empty drive: nothing is written onto
// the machine's own disk under it, and the dealer can mount the stick and press RETURN again.
TEST_F(DiskettePhase, MountPointWithNothingMountedIsAnEmptyDrive) {
  const fs::path mounts = session.Folder() / "media";
  const fs::path medium = mounts / "usb";
  fs::create_directories(medium);
  const std::vector<std::string> folders = RemovableMediaFolders();
  struct Restore {
    std::vector<std::string> folders;
    ~Restore() { RemovableMediaFolders() = folders; }
  } restore{folders};
  RemovableMediaFolders() = {mounts.string()};
  DriveA(DriveSettings::Type::kFolder, medium);
  KatFiles({100});
  ProgramFiles();
  session.Press(keys::kEnter).Press(keys::kEscape);
  ASSERT_FALSE(Create());
  EXPECT_TRUE(ShowsInOrder({kPromptOne, "",
                            "  ACHTUNG: Unter " + medium.string() + " ist kein Datenträger eingehängt.",
                            "  (ESC = Abbruch)", kPromptOne, "", "", "  Die 1. Diskette fehlt."}));
  EXPECT_TRUE(fs::is_empty(medium));

  // The drive's folder itself being the mount folder (a stick mounted straight at /mnt) is taken.
  RemovableMediaFolders() = {medium.string()};
  session.Press(keys::kEnter, 3);
  EXPECT_TRUE(Create());
  EXPECT_TRUE(fs::exists(medium / "001.KAT"));

  REQUIRE_OR_SKIP(geteuid() == 0, "root (a tmpfs mounted as the stick)");
  RemovableMediaFolders() = {mounts.string()};
  fs::remove_all(medium);
  SmallTmpfs stick(medium, 1 << 20);
  ASSERT_TRUE(stick.Mounted());
  session.Press(keys::kEnter, 3);
  EXPECT_TRUE(Create()) << session.Screen();
  EXPECT_TRUE(fs::exists(medium / "001.KAT"));
}

TEST_F(DiskettePhase, FolderThatIsAFatMountPointGetsTheLabelOnItsDevice) {
  SKIP_WITHOUT_MTOOLS();
  REQUIRE_OR_SKIP(HostHasTool("fatlabel"), "fatlabel (Debian package dosfstools)");
  // The mount table names an image as the device of the FAT file system at the folder; the
  // label goes onto it through fatlabel as onto a stick's partition.
  const fs::path medium = session.Folder() / "stick";
  const fs::path device = session.Folder() / "sdb1.img";
  fs::create_directories(medium);
  ASSERT_EQ(RunOnHost("mformat -C -f 1440 -i " + Quoted(device) + " ::").code, 0);
  const fs::path table = session.Folder() / "mountinfo";
  std::ofstream(table) << "22 1 8:1 / /elsewhere rw - ext4 /dev/sda1 rw\n"
                       << "97 22 8:17 / " << fs::canonical(medium).string()
                       << " rw,relatime shared:5 - vfat " << device.string() << " rw\n";
  const fs::path before = MountTableFile();
  MountTableFile() = table;
  struct Restore {
    fs::path table;
    ~Restore() { MountTableFile() = table; }
  } restore{before};
  DriveA(DriveSettings::Type::kFolder, medium);
  KatFiles({100});
  ProgramFiles();
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_EQ(session.Screen().find("HINWEIS"), std::string::npos) << session.Screen();
  EXPECT_EQ(ImageLabel(device), "DEMO-01");
  EXPECT_TRUE(ImageIsSound(device));
  EXPECT_TRUE(fs::exists(medium / "001.KAT"));

  // A label may start with "-": fatlabel takes it as the label, not as its options ("-V" would
  // print its version and end well, leaving the stick unlabelled).
  LabelPrefix = "-V";
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_EQ(session.Screen().find("ACHTUNG"), std::string::npos) << session.Screen();
  EXPECT_EQ(ImageLabel(device), "-V-01");
}

TEST_F(DiskettePhase, RealFatMountGetsTheLabel) {
  SKIP_WITHOUT_MTOOLS();
  REQUIRE_OR_SKIP(geteuid() == 0, "root (a loop mount of a FAT image)");
  REQUIRE_OR_SKIP(HostHasTool("fatlabel") && HostHasTool("losetup"),
                  "fatlabel (dosfstools) and losetup (mount)");
  LoopDevicesHeld held;
  const fs::path image = session.Folder() / "stick.img";
  const fs::path medium = session.Folder() / "stick";
  fs::create_directories(medium);
  ASSERT_EQ(RunOnHost("mformat -C -f 1440 -i " + Quoted(image) + " ::").code, 0);
  std::string device = RunOnHost("losetup -f --show " + Quoted(image)).output;
  while (!device.empty() && device.back() == '\n') device.pop_back();
  ASSERT_EQ(device.rfind("/dev/loop", 0), 0u) << device;
  struct Detach {
    std::string device;
    fs::path place;
    bool mounted = false;
    ~Detach() {
      if (mounted) umount(place.c_str());
      RunOnHost("losetup -d " + device);
    }
  } detach{device, medium};
  if (mount(device.c_str(), medium.c_str(), "vfat", 0, nullptr) != 0) {
    // A kernel without FAT support (some containers) cannot show this; the mount table test
    // above drives the same fatlabel call.
    GTEST_SKIP() << "this kernel cannot mount vfat: " << std::strerror(errno);
  }
  detach.mounted = true;
  DriveA(DriveSettings::Type::kFolder, medium);
  KatFiles({100});
  ProgramFiles();
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_EQ(session.Screen().find("HINWEIS"), std::string::npos) << session.Screen();
  EXPECT_EQ(RunOnHost("fatlabel " + device).output, "DEMO-01\n");
}

TEST_F(DiskettePhase, WithoutMtoolsF3NamesTheProgramAndItsPackageBeforeConverting) {
  // No PATH and no system folders: as on a machine without mtools.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const auto folders = SystemToolFolders();
  setenv("PATH", "", 1);
  SystemToolFolders().clear();
  struct Restore {
    std::string path;
    std::vector<fs::path> folders;
    ~Restore() {
      setenv("PATH", path.c_str(), 1);
      SystemToolFolders() = folders;
    }
  } restore{path, folders};
  session.WriteFile("INFO.TXT", "Text\r\n");
  session.Press(keys::kEnter);
  session.Call([] { RunBuild(); });
  EXPECT_TRUE(
      ShowsInOrder({"  Für die Disketten fehlen diese Programme:",
                    "    mformat, mlabel, mcopy, mdir, mtype, mdel",
                    "  Sie gehören zum Debian-Paket mtools; als Verwalter (root) installieren mit:",
                    "    apt-get install mtools", "", "  Weiter mit RETURN..."}));
  EXPECT_EQ(session.Screen().find("Sind genügend"), std::string::npos);
  EXPECT_FALSE(session.FileExists("001.KAT")) << "nothing converted";
  EXPECT_EQ(session.Keys().Remaining(), 0u);
}


TEST_F(DiskettePhase, AnyTmpdirGivesTheCopyItsHelperFolderOrSaysWhyNot) {
  SKIP_WITHOUT_MTOOLS();
  // The helper folder of the copies is made in $TMPDIR. One that is no absolute plain path (a
  // relative one, whose paths mcopy could take for options or a drive) counts as unset; one
  // that names no folder ended the whole build with an exception before.
  const char* before = std::getenv("TMPDIR");
  struct Restore {
    std::string value;
    bool set;
    ~Restore() {
      if (set)
        setenv("TMPDIR", value.c_str(), 1);
      else
        unsetenv("TMPDIR");
    }
  } restore{before ? before : "", before != nullptr};
  fs::create_directories(session.Folder() / "-o");
  fs::create_directories(session.Folder() / "a:");
  struct Case {
    std::string tmpdir;
    bool copied;
  };
  const Case cases[] = {
      {"-o", true},
      {"a:", true},
      {"", true},
      {"/tmp/mit blank", true},
      {(session.Folder() / "fehlt").string(), false},
      {(session.Folder() / "VELKORA.EXE").string(), false},
  };
  for (const Case& c : cases) {
    KatFiles({10});
    ProgramFiles();
    setenv("TMPDIR", c.tmpdir.c_str(), 1);
    session.Press(keys::kEnter);
    if (!c.copied) session.Press(keys::kEscape);  // the diskette asked for again
    bool finished = false;
    EXPECT_NO_THROW(finished = Create()) << c.tmpdir;
    EXPECT_EQ(finished, c.copied) << c.tmpdir << "\n" << session.Screen();
    std::string listing = ImageListing(Image(1));
    EXPECT_EQ(listing.find("001      KAT") != std::string::npos, c.copied)
        << c.tmpdir << "\n" << listing;
    if (!c.copied) {
      EXPECT_NE(session.Screen().find("(kein Hilfso"), std::string::npos)
          << c.tmpdir << "\n" << session.Screen();
    }
    EXPECT_TRUE(fs::is_empty(session.Folder() / "-o")) << c.tmpdir;
  }
}
