// The diskette drives: a box of FAT12 images behind a drive letter, and the LABEL and VELKORA
// commands.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "diskette_images.h"
#include "platform/command/command.h"
#include "platform/text/cp437.h"
#include "platform/media/diskette.h"
#include "platform/media/diskette_tools.h"
#include "platform/media/drive_setup.h"
#include "platform/dos/drives.h"
#include "platform/host/settings.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

// Folder with the images of drive A:, one file per diskette number: number 1 is disk01.img.
// InsertDiskette makes a missing one.
fs::path Box(const Session& session) {
  return session.Folder() / "diskettes" / "a";
}

std::string AllByteValues() {
  std::string bytes;
  for (int round = 0; round < 40; ++round)
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  // 40 * 256 bytes, then 2 + 1 + 12, give 10255, the length the listing must show. The literal is
  // split after \x1a because the a and f of "after" would be read as further hex digits.
  return bytes + "\r\n\x1a" + "after Ctrl-Z";
}

}  // namespace

TEST(DisketteDrive, NewDisketteIsAFreshlyFormattedImageThatKeepsBytesExactly) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  ASSERT_TRUE(InsertDiskette('A', 1));
  fs::path image = Box(session) / "disk01.img";
  ASSERT_TRUE(fs::exists(image));
  EXPECT_EQ(fs::file_size(image), 1474560u);
  EXPECT_TRUE(ImageIsSound(image));

  const std::string bytes = AllByteValues();
  ASSERT_TRUE(DosWriteFile("A:\\KATALOG.KAT", bytes));
  EXPECT_EQ(DosReadFile("a:\\katalog.kat"), bytes);
  EXPECT_EQ(DosFileLength("A:\\KATALOG.KAT"), bytes.size());
  EXPECT_EQ(ImageFile(image, "KATALOG.KAT"), bytes);
  // A plain upper-case 8.3 entry, no long name beside it.
  std::string listing = ImageListing(image);
  EXPECT_NE(listing.find("KATALOG  KAT     10255"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("katalog"), std::string::npos) << listing;
  SelectDrive("A:");
  // The file of 10255 bytes takes 21 clusters of 512, since 20 hold only 10240; 21 * 512 = 10752
  // bytes are gone from the 1457664 of an empty diskette.
  EXPECT_EQ(FreeDiskSpace(), 1457664u - 10752u);
  EXPECT_TRUE(ImageIsSound(image));
}

TEST(DisketteDrive, UsedDisketteKeepsItsFilesAndEachNumberHasItsOwnImage) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  ASSERT_TRUE(InsertDiskette('A', 1));
  ASSERT_TRUE(DosWriteFile("A:\\EINS.TXT", "eins"));
  ASSERT_TRUE(InsertDiskette('A', 2));
  EXPECT_FALSE(DosFileExists("A:\\EINS.TXT"));
  ASSERT_TRUE(DosWriteFile("A:\\ZWEI.TXT", "zwei"));
  ASSERT_TRUE(InsertDiskette('A', 1));
  EXPECT_EQ(DosReadFile("A:\\EINS.TXT"), "eins");
  EXPECT_FALSE(DosFileExists("A:\\ZWEI.TXT"));
  EXPECT_TRUE(fs::exists(Box(session) / "disk02.img"));

  // A new run of the program finds the same diskettes in the box.
  SetUpDrives(session.Folder(), PlatformIni());
  ASSERT_TRUE(InsertDiskette('A', 2));
  EXPECT_EQ(DosReadFile("A:\\ZWEI.TXT"), "zwei");
}

TEST(DisketteDrive, DamagedImageIsNeitherUsedNorReformatted) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  ASSERT_TRUE(InsertDiskette('A', 1));
  ASSERT_TRUE(DosWriteFile("A:\\DATEN.TXT", "daten"));
  fs::path image = Box(session) / "disk01.img";
  // Cuts the image from 1474560 to 100000 bytes while the diskette is still in the drive.
  fs::resize_file(image, 100000);
  // A missing image is made new, but one that is there and damaged must be refused, as formatting
  // it would destroy what is left on it.
  EXPECT_FALSE(InsertDiskette('A', 1));
  EXPECT_FALSE(DosWriteFile("A:\\NEU.TXT", "neu"));
  EXPECT_FALSE(DosReadFile("A:\\DATEN.TXT"));
  EXPECT_EQ(fs::file_size(image), 100000u);
}

TEST(DisketteDrive, FullDisketteAndFullRootDirectoryRefuseTheWrite) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  PlatformIni().drives['A'].formatKb = 360;
  // The drives are set up again to take over the changed format; disk01.img does not exist yet and
  // is made with 360 KB.
  SetUpDrives(session.Folder(), PlatformIni());
  ASSERT_TRUE(InsertDiskette('A', 1));
  ASSERT_TRUE(DosWriteFile("A:\\GROSS1.KAT", std::string(300000, 'x')));
  // GROSS1.KAT takes 293 of the 354 clusters of 1024 bytes; the 61 left hold 62464 bytes, too few
  // for 100000.
  EXPECT_FALSE(DosWriteFile("A:\\GROSS2.KAT", std::string(100000, 'y')));
  // The diskette is full, not the machine's disk: the cause says which.
  EXPECT_EQ(Cp437ToUtf8(DosLastErrorText()), "Diskette voll");
  EXPECT_FALSE(DosFileExists("A:\\GROSS2.KAT"));
  // Overwriting in place needs no more room than the file already has.
  EXPECT_TRUE(DosOverwriteAt("A:\\GROSS1.KAT", 299990, "0123456789"));
  // Ten bytes from offset 299990 end exactly at the length of 300000; the five x before them show
  // that the offset was kept.
  EXPECT_EQ(DosReadFile("A:\\GROSS1.KAT")->substr(299985), "xxxxx0123456789");
  EXPECT_TRUE(ImageIsSound(Box(session) / "disk01.img"));

  // 1.44 MB: the root directory holds 224 entries.
  ASSERT_TRUE(InsertDiskette('A', 2));
  PlatformIni().drives['A'].formatKb = 1440;
  SetUpDrives(session.Folder(), PlatformIni());
  // Number 3 is new, so it gets the 1440 KB format; disk02.img was made while 360 was set.
  ASSERT_TRUE(InsertDiskette('A', 3));
  int written = 0;
  // Two files more than there are entries. Each takes one cluster of 2847, so the entries run out
  // long before the space, and a count of 224 also needs every name to take a single entry, with
  // none lost to a volume label.
  for (int i = 1; i <= 226; ++i)
    if (DosWriteFile("A:\\F" + std::to_string(i) + ".KAT", "k")) ++written;
  EXPECT_EQ(written, 224);
  EXPECT_TRUE(ImageIsSound(Box(session) / "disk03.img"));
}

TEST(DisketteDrive, EveryFormatGivesASoundImageOfItsSize) {
  SKIP_WITHOUT_MTOOLS();
  struct Case {
    int formatKb;
    std::uint64_t emptyBytes;
  };
  for (const Case& c : {Case{360, 362496}, Case{720, 730112}, Case{1200, 1213952},
                        Case{1440, 1457664}, Case{2880, 2931712}}) {
    // A session of its own per format, so that disk01.img is made new each time instead of being
    // found in the box.
    Session session;
    PlatformIni().drives['B'].formatKb = c.formatKb;
    SetUpDrives(session.Folder(), PlatformIni());
    ASSERT_TRUE(InsertDiskette('B', 1)) << c.formatKb;
    fs::path image = session.Folder() / "diskettes" / "b" / "disk01.img";
    EXPECT_EQ(fs::file_size(image), static_cast<std::uint64_t>(c.formatKb) * 1024) << c.formatKb;
    EXPECT_TRUE(ImageIsSound(image)) << c.formatKb;
    SelectDrive("B:");
    // Clusters times cluster size, as 354 * 1024 = 362496 for 360 KB; boot sector, FATs and root
    // directory make up the rest of the image.
    EXPECT_EQ(FreeDiskSpace(), c.emptyBytes) << c.formatKb;
    EXPECT_EQ(EmptyDisketteBytes('B'), c.emptyBytes) << c.formatKb;
  }
}

TEST(DisketteDrive, FolderDriveTakesAnyDisketteNumberAndHasNoEmptySize) {
  Session session;
  fs::create_directories(session.Folder() / "medium");
  PlatformIni().drives['A'].type = DriveSettings::Type::kFolder;
  PlatformIni().drives['A'].path = session.Folder() / "medium";
  SetUpDrives(session.Folder(), PlatformIni());
  // A folder has no box of images, so the number makes no difference; Q: fails below because no
  // drive has that letter.
  EXPECT_TRUE(InsertDiskette('A', 7));
  EXPECT_FALSE(EmptyDisketteBytes('A'));
  EXPECT_FALSE(InsertDiskette('Q', 1));
}

TEST(VolumeLabel, LabelIsWrittenAsGivenOrRefusedWhole) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  ASSERT_TRUE(InsertDiskette('A', 1));
  fs::path image = Box(session) / "disk01.img";
  struct Case {
    const char* label;
    bool valid;
  };
  // KATALOG1-12 has the full 11 characters, ZWÖLF1234567 has 12. SetVolumeLabel does not fold
  // case, so klein-01 is refused, while the LABEL command tested below makes capitals first.
  for (const Case& c : {Case{"VELKORA-01", true}, Case{"KATALOG1-12", true}, Case{"A&B-01", true},
                        Case{"A>B-01", false}, Case{"A.B-01", false}, Case{"klein-01", false},
                        Case{"ZWÖLF1234567", false}, Case{"", false}}) {
    std::string label = Cp(c.label);
    EXPECT_EQ(SetVolumeLabel('A', label), c.valid) << c.label;
    if (c.valid) {
      EXPECT_EQ(VolumeLabel('A'), label) << c.label;
      EXPECT_EQ(ImageLabel(image), c.label);
      EXPECT_TRUE(ImageIsSound(image)) << c.label;
    }
  }
  // Capitals with umlauts are DOS label characters and go on the image as code page 437 bytes.
  ASSERT_TRUE(SetVolumeLabel('A', Cp("MÜLLER-01")));
  EXPECT_EQ(VolumeLabel('A'), Cp("MÜLLER-01"));
  EXPECT_EQ(ImageLabel(image), "MÜLLER-01");
}

TEST(VolumeLabel, LabelCommandSetsTheLabelOfTheNamedDrive) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  ASSERT_TRUE(InsertDiskette('A', 1));
  EXPECT_EQ(RunShell("LABEL A: katalog-01"), 0);
  EXPECT_EQ(VolumeLabel('A'), "KATALOG-01");
  EXPECT_EQ(RunShell("label a:NEU 02"), 0);
  EXPECT_EQ(VolumeLabel('A'), "NEU 02");
  // Small umlauts take their capitals as DOS folds names.
  EXPECT_EQ(RunShell(Cp("LABEL A: müller-ç")), 0);
  EXPECT_EQ(VolumeLabel('A'), Cp("MÜLLER-Ç"));
  // Puts a known label back: the refused commands that follow must leave it as it is.
  EXPECT_EQ(RunShell("label a:NEU 02"), 0);

  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  for (const Case& c :
       {Case{{"Q:", "X"}, "Ungültige Laufwerksangabe"}, Case{{"A:", "A>B"}, "Ungültige Zeichen"},
        Case{{"A:", "ZU-LANG-FUER-DOS"}, "Ungültige Zeichen"}, Case{{"A:"}, "Gebrauch: LABEL"}}) {
    // The command function is called directly so that its output, in code page 437, can be
    // searched for the message.
    ShellCommand command;
    command.name = "LABEL";
    command.arguments = c.arguments;
    std::string output;
    EXPECT_NE(ShellLabel(command, output), 0) << c.message;
    EXPECT_NE(Cp437ToUtf8(output).find(c.message), std::string::npos) << Cp437ToUtf8(output);
  }
  EXPECT_EQ(VolumeLabel('A'), "NEU 02");
}

TEST(VelkoraCommand, WithoutCatalogueProgramSaysHowToSetOneUp) {
  Session session;
  ShellCommand command;
  command.name = "VELKORA";
  std::string output;
  EXPECT_NE(ShellVelkora(command, output), 0);
  EXPECT_EQ(output,
            Cp("Kein Katalogprogramm eingerichtet: in platform.ini unter [catalogue] command = ... "
               "eintragen.") +
                "\r\n");
}

TEST(VelkoraCommand, StartsTheCatalogueProgramWithEachWordOneArgument) {
  Session session;
  fs::path made = session.Folder() / "a b&c;>d";
  // The quotes keep the path together as one argument; &, ; and > in it are plain characters of
  // the file name. Split up or read by a shell without the quotes, it would give other files, such
  // as d.
  PlatformIni().catalogueCommand = "touch \"" + made.string() + "\"";
  EXPECT_EQ(RunShell("VELKORA"), 0);
  EXPECT_TRUE(fs::exists(made));
  EXPECT_FALSE(fs::exists(session.Folder() / "d"));

  PlatformIni().catalogueCommand = "false";
  EXPECT_NE(RunShell("velkora"), 0);
}

TEST(DisketteDrive, DeviceTypeIsASettingOfItsOwn) {
  PlatformSettings parsed =
      ParsePlatformSettings("[drive A]\ntype = device\npath = /dev/sdb\n", "/katalog");
  EXPECT_EQ(parsed.drives.at('A').type, DriveSettings::Type::kDevice);
  EXPECT_EQ(parsed.drives.at('A').path, "/dev/sdb");
  EXPECT_TRUE(parsed.problems.empty()) << parsed.problems;
}

TEST(DisketteDrive, GeometryOfEachFormatGivesItsClustersAndRootEntries) {
  struct Case {
    int formatKb;
    std::uint32_t clusterBytes, clusters, rootEntries;
  };
  for (const Case& c :
       {Case{360, 1024, 354, 112}, Case{720, 1024, 713, 112}, Case{1200, 512, 2371, 224},
        Case{1440, 512, 2847, 224}, Case{2880, 1024, 2863, 240}}) {
    auto geometry = FormatGeometry(c.formatKb);
    ASSERT_TRUE(geometry) << c.formatKb;
    EXPECT_EQ(geometry->clusterBytes, c.clusterBytes) << c.formatKb;
    EXPECT_EQ(geometry->clusters, c.clusters) << c.formatKb;
    EXPECT_EQ(geometry->rootEntries, c.rootEntries) << c.formatKb;
  }
  EXPECT_FALSE(FormatGeometry(1000));
  auto floppy = *FormatGeometry(1440);
  // Rounds up to whole clusters, and an empty file takes none.
  EXPECT_EQ(floppy.ClustersFor(0), 0u);
  EXPECT_EQ(floppy.ClustersFor(1), 1u);
  EXPECT_EQ(floppy.ClustersFor(512), 1u);
  EXPECT_EQ(floppy.ClustersFor(513), 2u);
}

TEST(DisketteDrive, HostProgramsAreFoundInTheSystemFoldersAPathLacks) {
  REQUIRE_OR_SKIP(fs::exists("/usr/sbin/fatlabel") || fs::exists("/sbin/fatlabel"),
                  "fatlabel (Debian package dosfstools)");
  // A copy, because setenv below may overwrite the text getenv points to.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", "/usr/bin:/bin", 1);
  std::string found = FindDisketteTool("fatlabel");
  setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(found == "/usr/sbin/fatlabel" || found == "/sbin/fatlabel") << found;
  EXPECT_EQ(FindDisketteTool("velkora-no-such-tool"), "");
}

TEST(DisketteDrive, FolderIsAFatMountPointOnlyWhereTheMountTableSaysSo) {
  Session session;
  const fs::path stick = session.Folder() / "mein stick";
  fs::create_directories(stick);
  // The mount table holds resolved paths, and the session folder may be reached through a link.
  const std::string place = fs::canonical(stick).string();
  std::string escaped = place;
  // The table separates fields by blanks and writes a blank inside a path as octal \040.
  escaped.replace(escaped.find(' '), 1, "\\040");
  struct Case {
    std::string table;
    std::string device;
  };
  // The mount point is the fifth field; after the lone dash come file system type and device, with
  // a varying number of optional fields before it. A FAT type at exactly this folder gives the
  // device; a mount below it, another type or broken lines give an empty string.
  const Case cases[] = {
      {"36 1 8:17 / " + escaped + " rw - vfat /dev/sdb1 rw\n", "/dev/sdb1"},
      {"36 1 8:17 / " + escaped + " rw shared:1 master:2 - msdos /dev/sdc rw\n", "/dev/sdc"},
      {"36 1 8:17 / " + escaped + " rw - ext4 /dev/sdb1 rw\n", ""},
      {"36 1 8:17 / " + escaped + "/sub rw - vfat /dev/sdb1 rw\n", ""},
      // The last mount at a place is the one seen there.
      {"36 1 8:17 / " + escaped + " rw - vfat /dev/sdb1 rw\n37 1 0:5 / " + escaped +
           " rw - tmpfs tmpfs rw\n",
       ""},
      {"kaputt\n\n36 1\n", ""},
  };
  PlatformIni().drives['A'].type = DriveSettings::Type::kFolder;
  PlatformIni().drives['A'].path = stick;
  SetUpDrives(session.Folder(), PlatformIni());
  const fs::path before = MountTableFile();
  for (const Case& c : cases) {
    // The unnamed stream closes at the end of the statement, so the table is written out before it
    // is read.
    std::ofstream(session.Folder() / "mountinfo") << c.table;
    MountTableFile() = session.Folder() / "mountinfo";
    EXPECT_EQ(FatDeviceOfFolder('A'), c.device) << c.table;
  }
  // MountTableFile hands out a reference to a shared path, so later tests need the former one
  // back.
  MountTableFile() = before;
}
