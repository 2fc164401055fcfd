// The diskette phase on a device: a stand-in file or a loop device written as a floppy drive, a
// device of a group the user is not in, and drive paths that are no diskettes.
#include "diskette_phase.h"

using namespace diskette_phase;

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
