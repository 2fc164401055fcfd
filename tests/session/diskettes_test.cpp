// The diskette phase of the build on a box of images (the default box of A:): prompts, labels,
// copies, further diskettes, the disk map on the first diskette, and what stops the phase.
#include "diskette_phase.h"

using namespace diskette_phase;

// The sizes force the split: a 1.44 MB diskette has 2847 data sectors of 512 bytes, 1457664 bytes.
// Three files of 400000 bytes make 1200000 and fit beside the small program files; a fourth would
// make 1600000 and has to go to diskette 2.
TEST_F(DiskettePhase, FourthKatFileOf400KbGoesToDisketteTwoAndTheMapToDisketteOne) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({400000, 400000, 400000, 400000});
  ProgramFiles();
  // The x is refused with the single beep checked below. The three RETURNs then answer the
  // requests for diskette 1, for diskette 2, and for diskette 1 again, which has to come back to
  // take the disk map.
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
  // The size in the directory entry shows that the file arrived in full, and the "1 file" below
  // shows that diskette 2 carries no second copy of the program files.
  EXPECT_NE(second.find("004      KAT    400000"), std::string::npos) << second;
  EXPECT_NE(second.find("1 file"), std::string::npos) << second;
  EXPECT_EQ(ImageFile(Image(2), "004.KAT"), session.ReadFile("004.KAT"));

  // The map has one byte per KAT file, the number of its diskette, then the number of diskettes in
  // the set, then 255. Here files 1 to 3 are on diskette 1 and file 4 on diskette 2, so 1 1 1 2,
  // then 2, then 255.
  EXPECT_EQ(Show(MapOnDiskette(4)), Show(Bytes({1, 1, 1, 2, 2, 255})));
  // The map takes the last six bytes of the control file, four for the KAT files and two for the
  // ending. What stands before them must be byte for byte what the program folder has.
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
  // Four files of 400000 bytes do not fit beside the old ones, so a build that added to the used
  // images instead of replacing would have run on to a third diskette.
  EXPECT_FALSE(fs::exists(Image(3)));
  EXPECT_EQ(Show(MapOnDiskette(4)), Show(Bytes({1, 1, 1, 2, 2, 255})));
}

// With no KAT files the set is a single diskette that is still in the drive when the map is
// written. One RETURN is therefore enough, and diskette 1 is not asked for a second time.
TEST_F(DiskettePhase, WithoutConvertedFilesOnlyTheProgramFilesGoOnOneDiskette) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({});
  ProgramFiles();
  // The picture file is optional: ProgramFiles() does not write it, and the other tests build
  // without it and without a complaint. When it is there it is copied last and makes the fourth
  // file in the listing.
  session.WriteFile("VELKORA.PIC", "picture");
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  // No file bytes at all, just the ending: one diskette, then 255.
  EXPECT_EQ(Show(MapOnDiskette(0)), Show(Bytes({1, 255})));
  std::string listing = ImageListing(Image(1));
  EXPECT_NE(listing.find("4 files"), std::string::npos) << listing;
  EXPECT_NE(listing.find("VELKORA  PIC"), std::string::npos) << listing;
  EXPECT_TRUE(ImageIsSound(Image(1)));
  EXPECT_FALSE(fs::exists(Image(2)));
  // The "ACHTUNG - ACHTUNG - ACHTUNG" banner announces that diskette 1 is wanted again, so its
  // absence shows that the map was written without another change.
  EXPECT_EQ(session.Screen().find("ACHTUNG"), std::string::npos);
  EXPECT_TRUE(ShowsInOrder({"  Jetzt lege ich Ihre Velkora-Disketten an...", "", kPromptOne, "",
                            "  Schreibe Disknummer... 1", "  Kopiere...VELKORA.EXE",
                            "  Kopiere...VELKORA.ASS", "  Kopiere...VELKORA.BIN",
                            "  Kopiere...VELKORA.PIC", "", "  So das war's...", ""}));
}

TEST_F(DiskettePhase, AMissingKatFileIsNamedAndTheSetGoesOn) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({100, 200, 300});
  ProgramFiles();
  // Removed after KatFiles() has set up three files, so the build still counts 002.KAT as part of
  // the catalogue and comes upon the gap while copying.
  fs::remove(session.Folder() / "002.KAT");
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_TRUE(
      ShowsInOrder({"  Kopiere...VELKORA.BIN", "  Kopiere...001.KAT", "  Kopiere...002.KAT",
                    "  ACHTUNG: 002.KAT fehlt im Programmverzeichnis und wird nicht kopiert.",
                    "  Kopiere...003.KAT", "", "  So das war's..."}));
  std::string listing = ImageListing(Image(1));
  EXPECT_EQ(listing.find("002      KAT"), std::string::npos) << listing;
  // The missing file keeps its place in the map. Three file bytes, then 1 and 255; leaving out the
  // byte of 002.KAT would shift 003.KAT into its position.
  EXPECT_EQ(Show(MapOnDiskette(3)), Show(Bytes({1, 1, 1, 1, 255})));
  // The warning also has to reach the build notices, where it stands without the two blanks that
  // indent it on the screen.
  EXPECT_NE(std::find(BuildNotices().begin(), BuildNotices().end(),
                      "ACHTUNG: 002.KAT fehlt im Programmverzeichnis und wird nicht kopiert."),
            BuildNotices().end());
}

// A complete set is made first, so that the failing builds after it have something they could
// damage. Each case then takes away or spoils one program file and expects the phase to stop
// before its first prompt, which is why no key is queued in the loop.
TEST_F(DiskettePhase, WithoutTheCatalogueProgramNoDisketteIsAskedForAndTheBoxStaysAsItWas) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({100});
  ProgramFiles();
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  // Kept as raw bytes, because a listing would not show an image that was formatted and filled
  // again with the same names.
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
    // Writes the program files anew, since the round before took one of them away; each case then
    // lacks exactly the file it names.
    ProgramFiles();
    fs::remove(session.Folder() / c.file);
    if (c.folderInstead) fs::create_directory(session.Folder() / c.file);
    // The notices and the screen outlive a build. Without both resets the count of one notice
    // would fail from the second round on, and the texts searched for below could come from an
    // earlier case.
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
    // remove_all takes a file as well as a folder. A folder left under this name would keep
    // ProgramFiles() from writing the file.
    fs::remove_all(session.Folder() / c.file);
  }
}

TEST_F(DiskettePhase, ProgramFilesLargerThanADisketteStopTheBuildInsteadOfMakingASetWithoutThem) {
  SKIP_WITHOUT_MTOOLS();
  KatFiles({10});
  ProgramFiles();
  // 1460000 bytes is less than the 1474560 of the whole image but more than the 1457664 left for
  // data after the boot sector, the two FATs and the root directory. The file therefore fails on
  // an empty diskette, and asking for another one could not help.
  session.WriteFile("VELKORA.EXE", std::string(1460000, 'E'));
  session.Press(keys::kEnter);
  ASSERT_FALSE(Create());
  // The error row is longer than the screen is wide: its first 80 characters end with "(D" and the
  // rest goes to the next row, so the test looks for the two halves as separate rows.
  EXPECT_TRUE(ShowsInOrder(
      {"  Kopiere...VELKORA.EXE", "  Kopiere...VELKORA.BIN",
       "  FEHLER: VELKORA.EXE konnte nicht fehlerfrei auf die Diskette kopiert werden (D",
       "iskette voll).", "",
       "  Ohne VELKORA.EXE taugt die 1. Diskette nicht: bitte eine leere nehmen.",
       "  Die Erstellung der Disketten wurde abgebrochen."}));
  // The set given up: the box holds what it held before (nothing), and no new image is left.
  EXPECT_FALSE(fs::exists(Image(1)));
  // Beyond the finished image name, no working file of the abandoned set may stay in the box
  // either.
  EXPECT_EQ(BoxLeftovers(session.Folder()), std::vector<std::string>{});
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DiskettePhase, WithoutAValidTargetDriveNoDisketteIsAskedFor) {
  KatFiles({10});
  ProgramFiles();
  // The values cover no drive, a blank, a letter without its colon, the program drive C: in both
  // cases, a drive that is not A: or B:, two letters, and "@", the character just before A. No key
  // is queued, so the phase has to refuse before it asks for a diskette.
  for (const char* drive : {"", " ", "A", "C:", "c:", "Q:", "AB:", "@"}) {
    TargetDrive = drive;
    ASSERT_FALSE(Create()) << "TargetDrive \"" << drive << "\"";
    EXPECT_TRUE(ShowsInOrder({"  Bitte zuerst über (F2) das Ziellaufwerk setzen (A: oder B:)."}))
        << drive;
    // The refusal has to come before the box is made and before the control file is touched.
    EXPECT_FALSE(fs::exists(session.Folder() / "diskettes")) << drive;
    EXPECT_EQ(session.ReadFile("VELKORA.ASS"), control) << drive;
  }
}

TEST_F(DiskettePhase, KatFileLargerThanAnEmptyDisketteStopsBeforeTheFirstPrompt) {
  SKIP_WITHOUT_MTOOLS();
  // The format has to be changed before SetUpDrives(), which is handed these settings. A 360 KB
  // diskette has 720 sectors; 12 go to the boot sector, FATs and root directory, and 708 sectors
  // of 512 bytes leave the 362496 bytes named in the message.
  PlatformIni().drives['A'].formatKb = 360;
  SetUpDrives(session.Folder(), PlatformIni());
  KatFiles({1000, 400000});
  ProgramFiles();
  // No key is queued: 002.KAT can fit on no diskette of the set, and this is known from the sizes
  // alone, before the dealer has put one in.
  ASSERT_FALSE(Create());
  EXPECT_TRUE(
      ShowsInOrder({"  002.KAT ist mit 400000 Bytes größer als eine leere Diskette (362496 Bytes).",
                    "  Die Erstellung der Disketten wurde abgebrochen."}));
  EXPECT_FALSE(fs::exists(Image(1)));
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DiskettePhase, ARootDirectoryKeepsOneEntryFreeAndTheSetGoesOnOnTheNextDiskette) {
  SKIP_WITHOUT_MTOOLS();
  // 224 root entries on 1.44 MB: the label, three program files and 219 KAT files, and one entry
  // stays free. The set is planned from the geometry, so the 220th file goes to diskette 2
  // without a failed copy.
  KatFiles(std::vector<std::size_t>(223, 10));
  ProgramFiles();
  // RETURN for diskette 1, for diskette 2, and for diskette 1 again to take the map.
  session.Press(keys::kEnter, 3);
  ASSERT_TRUE(Create());
  EXPECT_TRUE(ShowsInOrder({"  Kopiere...219.KAT", "", kPromptTwo, "", "  Schreibe Disknummer... 2",
                            "  Kopiere...220.KAT", "  Kopiere...221.KAT", "  Kopiere...223.KAT"}));
  EXPECT_EQ(session.Screen().find("FEHLER"), std::string::npos) << session.Screen();
  // Built by hand for 223 files: 219 ones, four twos for 220.KAT to 223.KAT, then 2 as the number
  // of diskettes and 255.
  std::string map(219, 1);
  map += std::string(4, 2) + "\x02\xFF";
  EXPECT_EQ(Show(MapOnDiskette(223)), Show(map));
  EXPECT_NE(ImageListing(Image(1)).find("219      KAT"), std::string::npos);
  EXPECT_EQ(ImageListing(Image(1)).find("220      KAT"), std::string::npos);
  // Three program files and 219 KAT files make 222. The label takes a root entry too, but mdir
  // does not count it as a file.
  EXPECT_NE(ImageListing(Image(1)).find("222 files"), std::string::npos) << ImageListing(Image(1));
  EXPECT_NE(ImageListing(Image(2)).find("4 files"), std::string::npos);
  for (int disk : {1, 2}) EXPECT_TRUE(ImageIsSound(Image(disk)));
}

TEST_F(DiskettePhase, ControlFileMissingOnDisketteOneAsksForItAgain) {
  SKIP_WITHOUT_MTOOLS();
  // Two files of 800000 bytes exceed one diskette together, so each gets its own and diskette 1
  // has to come back for the map. That second request is where this test interferes.
  KatFiles({800000, 800000});
  ProgramFiles();
  // The first diskette in the drive while its set is made.
  const std::string image = Quoted(NewImage(1));
  DealerKeys dealer;
  dealer.Add(keys::kEnter);
  dealer.Add(keys::kEnter);
  // The third RETURN answers the request for diskette 1, now without its control file. The phase
  // has to ask once more, and the fourth RETURN brings the file back from the program folder.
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
    // The contents differ from the control file of this build, so writing the map into its end
    // would spoil another catalogue's file. The -o of mcopy replaces the file without asking,
    // which would otherwise wait for an answer.
    session.WriteFile("OTHER.ASS", "another catalogue\xFF\x01\x01\xFF");
    RunOnHost("mcopy -o -i " + image + " " + Quoted(session.Folder() / "OTHER.ASS") +
              " ::/VELKORA.ASS");
  });
  giveUp.Add(keys::kEscape);
  InstallKeySource(&giveUp);
  ASSERT_FALSE(Create());
  // giveUp is a local object, so the fixture's own keys are put back as the source before it goes
  // out of scope.
  InstallKeySource(&session.Keys());
  EXPECT_TRUE(ShowsInOrder({"  [VELKORA.ASS] im Laufwerk (A:) gehört nicht zu diesem Katalog.",
                            "  (ESC = Abbruch ohne Diskettenverzeichnis)", kPromptOne, "", "",
                            "  Das Diskettenverzeichnis fehlt auf der 1. Diskette."}));
  // The set given up leaves the earlier one whole, with its map, and no new image beside it.
  EXPECT_EQ(Show(MapOnDiskette(2)), Show(Bytes({1, 2, 2, 255})));
  EXPECT_TRUE(ImageIsSound(Image(2)));
  EXPECT_EQ(BoxLeftovers(session.Folder()), std::vector<std::string>{});
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DiskettePhase, FirstDisketteThatCannotTakeTheMapSaysWhy) {
  SKIP_WITHOUT_MTOOLS();
  // The image of diskette 1 immutable when it is asked for again: a write-protect tab that stops
  // even root. The message says why; once writable again, it takes the map.
  REQUIRE_OR_SKIP(geteuid() == 0 && HostHasTool("chattr"), "root and chattr (e2fsprogs)");
  KatFiles({800000, 800000});
  ProgramFiles();
  const std::string image = Quoted(NewImage(1));
  DealerKeys dealer;
  dealer.Add(keys::kEnter);
  dealer.Add(keys::kEnter);
  // Whether the flag can be set shows up only when the third RETURN runs its action, so the result
  // is kept here and the skip comes after the build. On a file system without the flag the image
  // stays writable and the expected message cannot appear.
  bool immutable = false;
  dealer.Add(keys::kEnter,
             [&] { immutable = RunOnHost("chattr +i " + image + " 2>/dev/null").code == 0; });
  // Besides letting the map be written, clearing the flag lets the test folder be removed
  // afterwards.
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
  // To a shell, & would end the command and > would redirect its output to a file. With "-01" the
  // label has ten characters, so its length is no reason to refuse it; the characters are.
  LabelPrefix = "A&B>NUL";
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_TRUE(
      ShowsInOrder({"  Schreibe Disknummer... 1",
                    "  ACHTUNG: Die Bezeichnung A&B>NUL-01 hat Zeichen, die DOS nicht erlaubt.",
                    "  Kopiere...VELKORA.EXE"}));
  // A refused label costs no more than the label: the diskette stays unnamed, and the three
  // program files and the KAT file are still copied.
  EXPECT_EQ(ImageLabel(Image(1)), "");
  EXPECT_NE(ImageListing(Image(1)).find("4 files"), std::string::npos);
  EXPECT_TRUE(ImageIsSound(Image(1)));

  // Eight characters make the longest label DOS has: eleven.
  LabelPrefix = "KATALOG&";
  session.Press(keys::kEnter);
  ASSERT_TRUE(Create());
  EXPECT_EQ(ImageLabel(Image(1)), "KATALOG&-01");
}

// Two files of 700000 bytes fit on a diskette, so five need three diskettes, and the fourth RETURN
// is for the map. The smaller set that follows must leave nothing of this one behind, neither old
// files inside disk01.img nor the images 2 and 3.
TEST_F(DiskettePhase, EveryBuildMakesAFreshSetAndTheBoxHoldsExactlyIt) {
  SKIP_WITHOUT_MTOOLS();
  // Last month's set: three diskettes, the first one also holding a file of the dealer's.
  KatFiles({700000, 700000, 700000, 700000, 700000});
  ProgramFiles();
  session.Press(keys::kEnter, 4);
  ASSERT_TRUE(Create());
  ASSERT_TRUE(fs::exists(Image(3)));
  // A changed label and a foreign file mark the old image. If the next build merely copied over
  // it, both would still be found.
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
  // Three program files and two KAT files; ALT.DAT or an old KAT file would raise the count.
  EXPECT_NE(listing.find("5 files"), std::string::npos) << listing;
  EXPECT_EQ(ImageLabel(Image(1)), "DEMO-01");
  EXPECT_TRUE(ImageIsSound(Image(1)));
  EXPECT_FALSE(fs::exists(Image(2)));
  EXPECT_FALSE(fs::exists(Image(3)));
  // Clearing the box is limited to the images of the set. A file that the dealer keeps beside them
  // has to survive.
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
  // The members are initialised in the order they are declared, so file has to stand before set,
  // whose initialiser already uses it in the chattr command. The destructor clears the flag again,
  // since the test folder could not be removed otherwise.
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
  // The failure on the third image must not keep the second from being removed, and it is reported
  // as a warning while the build still counts as finished.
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
         // The fixed seed gives the same bytes on each run. 1474560 is 1440 times 1024, the exact
         // size of a 1.44 MB image, so the contents and not the length make it unreadable.
         std::mt19937 random(7);
         std::string bytes(1474560, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         std::ofstream(image, std::ios::binary) << bytes;
       },
       "  ACHTUNG: Die Diskette im Laufwerk (A:) ist nicht lesbar."},
      {"read-only image",
       [](const fs::path& image) {
         RunOnHost("mformat -C -f 1440 -i " + Quoted(image) + " ::");
         // The image is properly formatted; the missing write bits alone stand for the
         // write-protect tab.
         fs::permissions(image, fs::perms::owner_read | fs::perms::group_read);
       },
       "  ACHTUNG: Die Diskette im Laufwerk (A:) ist schreibgeschützt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Starts each case with an empty box in which diskette 2 is the one image present, so diskette
    // 1 is made normally and the fault is met at the second request.
    fs::remove_all(session.Folder() / "diskettes");
    fs::create_directories(session.Folder() / "diskettes" / "a");
    c.spoil(Image(2));
    const std::string spoilt = ImageFile(Image(2), "");
    KatFiles({400000, 400000, 400000, 400000});
    ProgramFiles();
    // Four RETURNs: diskette 1, the spoilt diskette 2, diskette 2 again after its image was taken
    // away, and diskette 1 for the map.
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
    // A diskette that cannot be used must not be taken for one that is too small, nor may it use
    // up its number: the next request is for diskette 2 again, not 3.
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
  // An image takes 1440 KB of the 1600 KB, which leaves 160 KB. The first diskette fits, and the
  // second runs out of room on the host while its image is being made.
  ASSERT_EQ(mount("tmpfs", box.c_str(), "tmpfs", 0, "size=1600k"), 0) << std::strerror(errno);
  struct Unmount {
    fs::path place;
    // Detached: the drive may still hold a handle of the box when the test ends.
    ~Unmount() { umount2(place.c_str(), MNT_DETACH); }
  } unmount{box};
  KatFiles({1000000, 1000000});
  ProgramFiles();
  const std::string controlBefore = session.ReadFile("VELKORA.ASS");
  // The two RETURNs are for diskettes 1 and 2. There is none for the map, because the phase ends
  // at the second diskette; another one could not help while the host disk is full.
  session.Press(keys::kEnter, 2);
  ASSERT_FALSE(Create());
  EXPECT_TRUE(ShowsInOrder({"  FEHLER: Kein Platz für die 2. Diskette (" + box.string() +
                            "/disk02.img): Datenträger voll."}));
  EXPECT_TRUE(ShowsInOrder({"", "  Die Erstellung der Disketten wurde abgebrochen."}));
  EXPECT_EQ(session.Screen().find("größer als eine leere Diskette"), std::string::npos);
  EXPECT_FALSE(fs::exists(Image(2))) << "no image of a diskette that could not be made";
  EXPECT_EQ(session.ReadFile("VELKORA.ASS"), controlBefore) << "the control file is kept";
  EXPECT_FALSE(fs::exists(Image(1))) << "the set given up: the box holds no set, as before";
  EXPECT_EQ(BoxLeftovers(session.Folder()), std::vector<std::string>{});
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DiskettePhase, WithoutMtoolsF3NamesTheProgramAndItsPackageBeforeConverting) {
  // No PATH and no system folders: as on a machine without mtools.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Tools are looked up in these folders as well as in PATH, so both have to be emptied. The old
  // values are copied first and put back by Restore, because they belong to the whole process and
  // later tests need mtools.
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
  // Gives the build something it could convert, so that the missing 001.KAT at the end shows it
  // stopped beforehand.
  session.WriteFile("INFO.TXT", "Text\r\n");
  session.Press(keys::kEnter);
  // Runs the whole build instead of Create(), since the check for the programs belongs before the
  // conversion and not in the diskette phase alone.
  session.Call([] { RunBuild(); });
  EXPECT_TRUE(
      ShowsInOrder({"  Für die Disketten fehlen diese Programme:",
                    "    mformat, mlabel, mcopy, mdir, mtype, mdel",
                    "  Sie gehören zum Debian-Paket mtools; als Verwalter (root) installieren mit:",
                    "    apt-get install mtools", "", "  Weiter mit RETURN..."}));
  EXPECT_EQ(session.Screen().find("Sind genügend"), std::string::npos);
  EXPECT_FALSE(session.FileExists("001.KAT")) << "nothing converted";
  // The one RETURN was used up by the "Weiter mit RETURN" of the message, so the build neither
  // asked for more nor returned without waiting.
  EXPECT_EQ(session.Keys().Remaining(), 0u);
}

TEST_F(DiskettePhase, AnyTmpdirGivesTheCopyItsHelperFolderOrSaysWhyNot) {
  SKIP_WITHOUT_MTOOLS();
  // The helper folder of the copies is made in $TMPDIR. One that is no absolute plain path (a
  // relative one, whose paths mcopy could take for options or a drive) counts as unset; one
  // that names no folder ended the whole build with an exception before.
  const char* before = std::getenv("TMPDIR");
  // Keeps whether TMPDIR was set at all, because an empty value and no value are different states
  // to restore. The text is held as a copy, since setenv may invalidate the pointer getenv
  // returned.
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
  // The order matters: the cases that succeed come first and leave a set in the box, which the two
  // failing ones must not change. Those two are absolute paths, one to a folder that does not
  // exist and one to a file.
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
    const std::string earlier = ImageListing(Image(1));
    setenv("TMPDIR", c.tmpdir.c_str(), 1);
    session.Press(keys::kEnter);
    if (!c.copied) session.Press(keys::kEscape);  // the diskette asked for again
    // Declared outside the macro and false from the start, so that a build ending in an exception
    // also counts as not finished in the next check.
    bool finished = false;
    EXPECT_NO_THROW(finished = Create()) << c.tmpdir;
    EXPECT_EQ(finished, c.copied) << c.tmpdir << "\n" << session.Screen();
    // A set that could not be made leaves the earlier case's set as it was.
    std::string listing = ImageListing(Image(1));
    // In the failing cases this 001.KAT comes from the last build that succeeded, which is why it
    // is expected there too.
    EXPECT_NE(listing.find("001      KAT"), std::string::npos) << c.tmpdir << "\n" << listing;
    if (!c.copied) {
      EXPECT_EQ(listing, earlier) << c.tmpdir;
    }
    EXPECT_EQ(BoxLeftovers(session.Folder()), std::vector<std::string>{}) << c.tmpdir;
    if (!c.copied) {
      EXPECT_NE(session.Screen().find("(kein Hilfso"), std::string::npos)
          << c.tmpdir << "\n" << session.Screen();
    }
    // The folder named -o exists, but since that value counts as unset, nothing may have been left
    // in it.
    EXPECT_TRUE(fs::is_empty(session.Folder() / "-o")) << c.tmpdir;
  }
}
