// The diskette phase of the build: prompts, labels, copies, further diskettes and the disk map on
// the first diskette, on real images in the default box of A:.
#include "catalogue_build/diskettes.h"

#include <filesystem>
#include <fstream>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "dealer_keys.h"
#include "diskette_images.h"
#include "platform/diskette.h"
#include "platform/dos.h"
#include "platform/drive_setup.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "session.h"
#include "shell/parameters.h"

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

  bool Create() {
    bool finished = false;
    session.Call([&] { finished = CreateDiskettes(); });
    return finished;
  }

  fs::path Image(int number) const {
    char name[16];
    std::snprintf(name, sizeof name, "disk%02d.img", number);
    return session.Folder() / "diskettes" / "a" / name;
  }

  // The disk-map record at the end of VELKORA.ASS on diskette 1.
  std::string MapOnDiskette(std::size_t files) const {
    std::string ass = ImageFile(Image(1), "VELKORA.ASS");
    return ass.size() < files + 2 ? ass : ass.substr(ass.size() - files - 2);
  }

  // The rows in order, each found after the one before on the screen.
  ::testing::AssertionResult ShowsInOrder(const std::vector<std::string>& rows) const {
    std::string screen = "\n" + session.Screen() + "\n";
    std::size_t at = 0;
    for (const auto& row : rows) {
      auto found = screen.find("\n" + row + "\n", at);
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
  EXPECT_EQ(first.find("004"), std::string::npos) << first;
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

TEST_F(DiskettePhase, MissingProgramFolderFilesAreNamedAndAskForNoDiskette) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({100, 200, 300});
  ProgramFiles(false);
  fs::remove(session.Folder() / "002.KAT");
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_TRUE(
      ShowsInOrder({"  Kopiere...VELKORA.BIN",
                    "  ACHTUNG: VELKORA.BIN fehlt im Programmverzeichnis und wird nicht kopiert.",
                    "  Kopiere...001.KAT", "  Kopiere...002.KAT",
                    "  ACHTUNG: 002.KAT fehlt im Programmverzeichnis und wird nicht kopiert.",
                    "  Kopiere...003.KAT", "", "  So das war's..."}));
  std::string listing = ImageListing(Image(1));
  EXPECT_EQ(listing.find("VELKORA  BIN"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("002"), std::string::npos) << listing;
  EXPECT_EQ(Show(MapOnDiskette(3)), Show(Bytes({1, 1, 1, 1, 255})));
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
  const fs::path medium = session.Folder() / "medium";
  fs::create_directories(medium);
  PlatformIni().drives['A'].type = DriveSettings::Type::kFolder;
  PlatformIni().drives['A'].path = medium;
  PlatformIni().drives['A'].capacityBytes = 3000;
  SetUpDrives(session.Folder(), PlatformIni());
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
  const fs::path medium = session.Folder() / "medium";
  fs::create_directories(medium);
  PlatformIni().drives['A'].type = DriveSettings::Type::kFolder;
  PlatformIni().drives['A'].path = medium;
  PlatformIni().drives['A'].capacityBytes = 3000;
  SetUpDrives(session.Folder(), PlatformIni());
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
