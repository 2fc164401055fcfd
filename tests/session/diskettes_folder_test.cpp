// The diskette phase on folder drives: sticks that fill up or refuse a file, mount points with
// nothing mounted, and the label of a FAT file system mounted at the folder.
#include "diskette_phase.h"

using namespace diskette_phase;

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
      if (mounted) umount2(place.c_str(), MNT_DETACH);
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
