// Hostile input: a text of one 100 MB line, binaries renamed to .TXT, a menu source and parameter
// files of random bytes, a parameter file of 10 MB. Each run is a child process whose peak memory
// is measured; the bound asserted is generous, the figure is printed. Every file written keeps
// its format's rules.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "catalogue_format/catalogue_decoder.h"
#include "catalogue_build/control_file.h"
#include "catalogue_build/menu_section.h"
#include "catalogue_build/text_conversion.h"
#include "fuzz/kat_format.h"
#include "platform/dos/dos.h"
#include "platform/console/keyboard.h"
#include "platform/host/settings.h"
#include "session.h"
#include "parameter_set/parameters.h"
#include "program/platform_problems.h"

namespace fs = std::filesystem;

namespace {

// What a run may add to the process it was forked from. A sanitizer's shadow memory and
// quarantine make every allocation cost several times more.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kBoundKb = 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kBoundKb = 512 * 1024;
#else
constexpr long kBoundKb = 64 * 1024;
#endif
#else
constexpr long kBoundKb = 64 * 1024;
#endif

// A field of /proc/self/status in kB.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
  return -1;
}

struct Peak {
  int code = -1;     // 0: the work ran to its end
  long startKb = 0;  // resident at the start of the child (the test process it was forked from)
  long peakKb = 0;   // highest resident size of the child
};

// Runs work in a forked child whose peak resident size starts from its size at the fork.
Peak PeakOfChild(const std::function<void()>& work) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
    long sizes[2] = {StatusKb("VmRSS:"), 0};
    int code = 0;
    try {
      work();
    } catch (const ScriptEnded&) {
    } catch (...) {
      code = 2;
    }
    sizes[1] = StatusKb("VmHWM:");
    ssize_t written = write(ends[1], sizes, sizeof sizes);
    _exit(written == sizeof sizes ? code : 3);
  }
  close(ends[1]);
  long sizes[2] = {0, 0};
  ssize_t got = read(ends[0], sizes, sizeof sizes);
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Peak peak;
  peak.code = got == sizeof sizes && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  peak.startKb = sizes[0];
  peak.peakKb = sizes[1];
  return peak;
}

void ReportPeak(const char* what, const Peak& peak) {
  std::printf("[ peak     ] %s: %ld kB, %ld kB above the %ld kB the child started with\n", what,
              peak.peakKb, peak.peakKb - peak.startKb, peak.startKb);
  ::testing::Test::RecordProperty(what, std::to_string(peak.peakKb) + " kB");
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Every record of a KAT file well formed, nothing after the last terminator.
::testing::AssertionResult KatFileKeepsItsRules(const std::string& kat) {
  std::string rest;
  auto records = SplitRecords(kat, &rest);
  if (!rest.empty()) return ::testing::AssertionFailure() << "bytes after the last terminator";
  if (records.size() > static_cast<std::size_t>(kMaxRecords))
    return ::testing::AssertionFailure() << records.size() << " records";
  for (std::size_t i = 0; i < records.size(); ++i)
    if (!ReadKatRecord(records[i]))
      return ::testing::AssertionFailure() << "record " << i + 1 << ": " << Show(records[i]);
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(HostileInput, AHundredMegabyteLineBecomesOneRecordInBoundedMemory) {
  Session session;
  {
    std::ofstream out(session.Folder() / "RIESIG.TXT", std::ios::binary);
    std::string block;
    for (int i = 0; i < 1 << 16; ++i) block += static_cast<char>(' ' + (i * 31 + i / 7) % 95);
    for (int i = 0; i < 1600; ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out << "\r\nzweite Zeile\r\n";
  }
  ASSERT_GE(fs::file_size(session.Folder() / "RIESIG.TXT"), 100u * 1000 * 1000);
  Peak peak = PeakOfChild([] {
    if (!ConvertTextFiles() || FileCount != 1) throw std::runtime_error("conversion failed");
  });
  ReportPeak("one 100 MB line", peak);
  EXPECT_EQ(peak.code, 0);
  EXPECT_LT(peak.peakKb - peak.startKb, kBoundKb);
  std::string kat = session.ReadFile("001.KAT");
  EXPECT_TRUE(KatFileKeepsItsRules(kat));
  auto records = SplitRecords(kat);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(ExpandRuns(records[0]).size(), 80u);
  EXPECT_EQ(ExpandRuns(records[1]), "zweite Zeile");
}

TEST(HostileInput, BinaryFilesRenamedToTxtGiveWellFormedKatFiles) {
  Session session;
  fs::copy_file(fs::path(VELKORA_BINARY_DIR) / "velkora-setup", session.Folder() / "PROGRAMM.TXT");
  session.WriteFile("ZUFALL.TXT", RandomBytes(4 << 20, 1));
  // Only line ends and end-of-file marks: the most records a file may give, and more.
  session.WriteFile("ZEILEN.TXT", std::string(20000, '\r') + std::string(100, '\x1a'));
  Peak peak = PeakOfChild([] {
    if (!ConvertTextFiles() || FileCount != 3) throw std::runtime_error("conversion failed");
  });
  ReportPeak("binaries as .TXT", peak);
  EXPECT_EQ(peak.code, 0);
  EXPECT_LT(peak.peakKb - peak.startKb, kBoundKb);
  for (const char* kat : {"001.KAT", "002.KAT", "003.KAT"}) {
    ASSERT_TRUE(session.FileExists(kat)) << kat;
    EXPECT_TRUE(KatFileKeepsItsRules(session.ReadFile(kat))) << kat;
  }
  // PROGRAMM, ZEILEN, ZUFALL by name: the file of line ends is capped at 5000 empty records.
  EXPECT_EQ(Show(session.ReadFile("002.KAT")), Show(std::string(5000, '\xFF')));
}

TEST(HostileInput, MenuSourceOfRandomBytesGivesAConsistentControlFile) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Session session;
    session.WriteFile("VELKORA.MEN", RandomBytes(1 << 20, seed));
    Peak peak = PeakOfChild([] {
      FileCount = 0;
      std::string file;
      WriteMenuSection(file);
      DosWriteFile("C:\\SECTION.BIN", file);
    });
    if (seed == 1) ReportPeak("menu source of 1 MB random bytes", peak);
    EXPECT_EQ(peak.code, 0);
    EXPECT_LT(peak.peakKb - peak.startKb, kBoundKb);
    std::string rest;
    auto records = SplitRecords(session.ReadFile("SECTION.BIN"), &rest);
    EXPECT_TRUE(rest.empty());
    ASSERT_GE(records.size(), 2u);
    ASSERT_EQ(records[0].size(), 1u);
    int menus = static_cast<unsigned char>(records[0][0]);
    EXPECT_LE(menus, kMaxMenus);
    std::size_t next = 2;
    for (int m = 0; m < menus && next < records.size(); ++m) {
      ASSERT_EQ(records[next].size(), 1u) << "menu " << m + 1;
      int entries = static_cast<unsigned char>(records[next][0]);
      EXPECT_LE(entries, kMaxMenuEntries);
      // The list of the file menu has one "|" per entry; texts never exceed their width.
      EXPECT_EQ(std::count(records[next + 1].begin(), records[next + 1].end(), '|'), entries);
      next += 2 + static_cast<std::size_t>(entries) + 1;
    }
    EXPECT_EQ(next, records.size()) << "the counts say how many records follow";
  }
}

TEST(HostileInput, ParameterFilesOfRandomBytesOrTenMegabytesLoadWholeOrAreRefused) {
  // The bytes are made in the session folder only, so that the test process stays small.
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    bool refused;  // over 1 MiB: no parameter file, the run ends without writing
  };
  const Case kCases[] = {
      {"parameter file of random bytes", [] { return RandomBytes(64 << 10, 7); }, false},
      {"parameter file with a line of nearly 1 MiB",
       [] { return "A:\r\n" + std::string((1 << 20) - 6, 'e') + "\r\n"; }, false},
      {"parameter file with a 10 MB line",
       [] { return "A:\r\n" + std::string(10 << 20, 'e') + "\r\n"; }, true},
      {"parameter file of 10 MB of lines",
       [] {
         std::string lines;
         while (lines.size() < (10u << 20)) lines += "eine Zeile mit Text\r\n";
         return lines;
       },
       true},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    Session session;
    session.WriteFile("VA004D17.DAT", test.bytes());
    // Start-up, the main menu (it shows the editor command), and the exit; or the refusal.
    if (test.refused)
      session.Type("\r");
    else
      session.Type("J").Press(keys::kEscape);
    Peak peak = PeakOfChild([&] {
      if (!session.Run()) throw std::runtime_error("did not end");
    });
    ReportPeak(test.what, peak);
    EXPECT_EQ(peak.code, 0);
    EXPECT_LT(peak.peakKb - peak.startKb, kBoundKb);
    std::string saved = session.ReadFile("VA004D17.DAT");
    if (test.refused) {
      EXPECT_TRUE(saved == test.bytes()) << "nothing written";
      continue;
    }
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\r'), 191) << "values never hold a CR";
    EXPECT_EQ(saved.find('\x1a'), std::string::npos);
    ASSERT_GE(saved.size(), 12u);
    EXPECT_EQ(saved.substr(saved.size() - 12), "***ENDE***\r\n");
  }
}

TEST(HostileInput, ParameterValuesOfRandomBytesGiveACompleteControlFile) {
  // 190 lines of random bytes (no CR, no Ctrl-Z), some of them number-like, then a build up to
  // the control file: every section must have the records its own counts announce.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::string file = "C:\r\n";  // a drive the diskette phase refuses: the build ends there
    for (int line = 2; line <= 190; ++line) {
      std::string value;
      int length = static_cast<int>(random() % 90);
      bool numeric = random() % 3 == 0;
      for (int i = 0; i < length; ++i) {
        char c = numeric ? "0123456789.,- "[random() % 14] : static_cast<char>(random() & 0xFF);
        if (c != '\r' && c != '\x1a') value += c;
      }
      file += value + "\r\n";
    }
    Session session;
    session.WriteFile("VA004D17.DAT", file + "***ENDE***\r\n");
    session.WriteFile("INFO.TXT", "Zeile\r\n");
    session.WriteFile("VELKORA.MEN", RandomBytes(4096, seed));
    session.Type("J").Press(keys::F(3)).Type("JJ0");
    EXPECT_FALSE(session.Run());
    std::string control = session.ReadFile("VELKORA.ASS");
    DecodedControlFile decoded = DecodeControlFile(control);
    EXPECT_TRUE(decoded.complete) << DescribeControlFile(control);
    EXPECT_TRUE(decoded.unterminated.empty());
  }
}

// A large file of nothing but mistakes under the name platform.ini (a log renamed, say): every
// mistake once kept dozens of bytes of message, 1.1 GB for a file of 50 MB. Now a hundred are named
// and the rest counted, the file is read line by line, and what it sets still holds.
TEST(HostileInput, APlatformIniOfMillionsOfMistakesIsReadInBoundedMemory) {
  Session session;
  {
    std::ofstream out(session.Folder() / "platform.ini", std::ios::binary);
    std::string block;
    for (int i = 0; i < 1 << 16; ++i) block += "x\n";
    for (int i = 0; i < 50; ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out << "[drive B]\nformat = 720\n";
  }
  const std::size_t mistakes = 50u << 16;
  Peak peak = PeakOfChild([&] {
    PlatformSettings settings = LoadPlatformSettings(session.Folder());
    if (settings.drives.at('B').formatKb != 720 ||
        settings.problemsLeftOut + kNamedPlatformProblems != mistakes)
      throw std::runtime_error("settings");
  });
  ReportPeak("platform.ini of 3.3 million mistakes", peak);
  EXPECT_EQ(peak.code, 0);
  EXPECT_LT(peak.peakKb - peak.startKb, kBoundKb);

  PlatformSettings settings = LoadPlatformSettings(session.Folder());
  EXPECT_EQ(std::count(settings.problems.begin(), settings.problems.end(), '\n'),
            static_cast<long>(kNamedPlatformProblems));
  EXPECT_EQ(settings.problems.substr(0, 36), "platform.ini Zeile 1: kein '='\nplatf");
  session.Press(keys::kEnter);
  ShowPlatformProblems(settings.problems, settings.problemsLeftOut);
  EXPECT_EQ(session.RowTrimmed(7), "  platform.ini Zeile 1: kein '='");
  EXPECT_EQ(session.RowTrimmed(20), "  platform.ini Zeile 14: kein '='");
  EXPECT_EQ(session.RowTrimmed(21), "  ... und " + std::to_string(mistakes - 14) + " weitere");
}
