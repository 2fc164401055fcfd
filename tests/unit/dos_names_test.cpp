// Which host names become which DOS names, and which host files a listing leaves out and why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue_build/text_conversion.h"
#include "platform/text/cp437.h"
#include "platform/dos/drives.h"
#include "session.h"
#include "parameter_set/parameters.h"

namespace fs = std::filesystem;

namespace {

TEST(DosNames, AHostNameIsADosNameWhenItsCodePage437FormIsAValid8Dot3Name) {
  struct Case {
    const char* host;  // UTF-8
    const char* dos;   // UTF-8 of the code page 437 name; nullptr: none
  } cases[] = {
      {"INFO.TXT", "INFO.TXT"},
      {"info.txt", "INFO.TXT"},
      {"ÄRGER.TXT", "ÄRGER.TXT"},
      {"ärger.txt", "ÄRGER.TXT"},
      {"größe.txt", "GRÖßE.TXT"},
      {"señor.txt", "SEÑOR.TXT"},
      {"café.doc", "CAFÉ.DOC"},
      {"àla.txt", "ALA.TXT"},  // DOS folds the accented letters that have no capital
      {"_$~!.{}", "_$~!.{}"},
      {"sommerangebot.txt", nullptr},
      {"neu datei.txt", nullptr},
      {"A\xCC\x88RGER.TXT", nullptr},  // Ä decomposed: a combining mark code page 437 lacks
      {"\x8ERGER.TXT", nullptr},       // code page 437 bytes are no UTF-8
      {"\xC0\xA4.TXT", nullptr},       // an overlong "$"
      {"€URO.TXT", nullptr},
      {"σ.TXT", nullptr},           // byte 229 marks a deleted FAT entry
      {"A\xC2\xA0" "B.TXT", nullptr},  // no-break space, byte 255, ends a record
      {"☺.TXT", nullptr},           // the glyph of byte 1
      {"A.B.C", nullptr},
      {".TXT", nullptr},
      {"ÄÄÄÄÄÄÄÄ.ÖÖÖ", "ÄÄÄÄÄÄÄÄ.ÖÖÖ"},  // 8.3 counts code page 437 bytes, not UTF-8 bytes
      {"ÄÄÄÄÄÄÄÄÄ.TXT", nullptr},
  };
  for (const auto& c : cases) {
    auto dos = DosNameOfHostName(c.host);
    if (!c.dos) {
      EXPECT_FALSE(dos.has_value()) << c.host << " gave " << Cp437ToUtf8(dos.value_or(""));
    } else {
      EXPECT_EQ(Cp437ToUtf8(dos.value_or("(none)")), c.dos) << c.host;
    }
  }
}

TEST(DosNames, AnUmlautNameIsFoundReadAndCreatedUnderItsHostName) {
  Session s;
  s.WriteFile("ÄRGER.TXT", "ärgerlich");
  s.WriteFile("größe.txt", "groß");
  EXPECT_EQ(DosReadFile("C:\\" + "ärger.txt"_cp), "ärgerlich");
  EXPECT_EQ(DosReadFile("C:\\" + "GRÖßE.TXT"_cp), "groß");
  ASSERT_TRUE(DosWriteFile("C:\\" + "änderung.txt"_cp, "neu"));
  EXPECT_EQ(s.ReadFile("ÄNDERUNG.TXT"), "neu") << "a new file takes the UTF-8 form of its name";
  std::vector<std::string> listed;
  for (const DirEntry& entry : DriveFor('C')->List("")) listed.push_back(Cp437ToUtf8(entry.name));
  EXPECT_EQ(listed, (std::vector<std::string>{"GRÖßE.TXT", "ÄNDERUNG.TXT", "ÄRGER.TXT"}));
}

// Runs the listing and the left-out list, as an ordinary user where the tests run as root
// (root may read a file without read permission).
std::string ListingAndLeftOut(const Session& s) {
  int ends[2];
  if (pipe(ends) != 0) return "pipe";
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    if (geteuid() == 0 && setuid(65534) != 0) _exit(1);
    std::string report;
    for (const DirEntry& entry : DriveFor('C')->List(""))
      if (!entry.directory) report += "listed " + Cp437ToUtf8(entry.name) + "\n";
    for (const LeftOutFile& file : DosLeftOutFiles("C:\\*.TXT"))
      report += "left out " + file.hostName + ": " + Cp437ToUtf8(LeftOutReasonText(file)) + "\n";
    ssize_t ignored = write(ends[1], report.data(), report.size());
    (void)ignored;
    _exit(0);
  }
  close(ends[1]);
  std::string report;
  char buffer[1024];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(got));
  close(ends[0]);
  waitpid(child, nullptr, 0);
  (void)s;
  return report;
}

TEST(DosNames, EveryTextTheListingLeavesOutIsNamedWithItsReason) {
  Session s;
  fs::path outside = s.Folder().string() + "-draussen";
  fs::create_directory(outside);
  std::ofstream(outside / "FREMD.TXT") << "x";
  for (const char* name : {"INFO.TXT", "info.txt", "ÄRGER.TXT", "sommerangebot.txt",
                           "neu datei.txt", "NOREAD.TXT", "NOTES.DOC", "Info.Txt"})
    s.WriteFile(name, "x");
  fs::permissions(s.Folder() / "NOREAD.TXT", fs::perms::none);
  fs::create_symlink(s.Folder() / "WEG.TXT", s.Folder() / "GONE.TXT");
  fs::create_symlink(outside / "FREMD.TXT", s.Folder() / "LINK.TXT");
  fs::create_symlink("INFO.TXT", s.Folder() / "INNEN.TXT");  // a link inside is a file
  mkfifo((s.Folder() / "PIPE.TXT").c_str(), 0644);
  fs::create_directory(s.Folder() / "ORDNER.TXT");
  fs::permissions(s.Folder(), fs::perms(0755));
  fs::permissions(outside, fs::perms(0755));

  EXPECT_EQ(ListingAndLeftOut(s),
            "listed INFO.TXT\n"
            "listed INNEN.TXT\n"
            "listed NOTES.DOC\n"
            "listed ÄRGER.TXT\n"
            "left out GONE.TXT: nicht lesbar\n"
            "left out Info.Txt: gleicher DOS-Name wie INFO.TXT\n"
            "left out LINK.TXT: nicht lesbar\n"
            "left out NOREAD.TXT: nicht lesbar\n"
            "left out PIPE.TXT: nicht lesbar\n"
            "left out info.txt: gleicher DOS-Name wie INFO.TXT\n"
            "left out neu datei.txt: kein DOS-Dateiname (8.3)\n"
            "left out sommerangebot.txt: kein DOS-Dateiname (8.3)\n");
  fs::remove_all(outside);
}

TEST(DosNames, TheConversionTakesATextWhoseNameIsAnUmlautName) {
  Session s;
  s.WriteFile("ÄRGER.TXT", "Ärger\r\n");
  s.WriteFile("INFO.TXT", "Info\r\n");
  s.Call([] { ConvertTextFiles(); });
  ASSERT_EQ(FileCount, 2);
  EXPECT_EQ(FileTable[1][0], "INFO");
  EXPECT_EQ(Cp437ToUtf8(FileTable[2][0]), "ÄRGER");
  EXPECT_TRUE(s.FileExists("002.KAT"));
}

}  // namespace
