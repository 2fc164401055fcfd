// Converts the largest input the conversion allows (300 files of 5000 lines of about 70
// characters, with TABs, runs and umlauts), then 300 short texts of 500 such lines, where the
// cost of each file's opening, naming and writing shows, and prints the times beside cat reading
// and writing the same files, with the ratios and the peak memory of the conversion. Each round
// runs cat, the conversion on NullDisplay and on a terminal one after the other, so that a change
// of the machine's load meets all three alike; the best and the median of the rounds are shown.
//
//   convert-bench [folder]      the input is made in folder (default: a new folder in /tmp)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue_build/text_conversion.h"
#include "platform/console/display.h"
#include "platform/console/keyboard.h"
#include "platform/media/drive_setup.h"
#include "platform/console/machine.h"
#include "platform/host/settings.h"
#include "platform/console/terminal.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 300;
// The shapes of the input: lines a file.
constexpr int kShapes[] = {5000, 500};
constexpr int kRounds = 7;

struct Random {
  std::uint32_t state = 12345;
  std::uint32_t Next(std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  }
};

// One line of about 70 characters: words with umlauts (code page 437), a TAB now and then, and
// runs of blanks, minus or equals signs.
std::string MakeLine(Random& random) {
  static const char* words[] = {"Programm",
                                "Spiel",
                                "Diskette",
                                "Grafik",
                                "\x84nderung",
                                "Gr\x94\xE1\x65",
                                "f\x81r",
                                "Datei",
                                "Shareware",
                                "Men\x81",
                                "Drucker",
                                "Kopie",
                                "DM",
                                "5,-",
                                "Version"};
  std::string line;
  while (line.size() < 66) {
    switch (random.Next(10)) {
      case 0:
        line += '\t';
        break;
      case 1:
        line.append(3 + random.Next(12), "- =."[random.Next(4)]);
        break;
      default:
        line += words[random.Next(15)];
        line += ' ';
    }
  }
  return line;
}

std::uint64_t MakeInput(const fs::path& folder, int lines) {
  Random random;
  std::uint64_t total = 0;
  for (int f = 1; f <= kFiles; ++f) {
    std::string text;
    for (int l = 0; l < lines; ++l) text += MakeLine(random) + "\r\n";
    char name[16];
    std::snprintf(name, sizeof name, "TEXT%03d.TXT", f);
    std::ofstream(folder / name, std::ios::binary) << text;
    total += text.size();
  }
  return total;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

struct Measure {
  double seconds = -1;        // wall clock
  double cpuSeconds = -1;     // user and system time of the process
  double systemSeconds = -1;  // of which in the kernel
  long peakKb = 0;
};

double TimeValSeconds(const struct timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

void TakeUsage(const struct rusage& usage, Measure& measure) {
  measure.systemSeconds = TimeValSeconds(usage.ru_stime);
  measure.cpuSeconds = TimeValSeconds(usage.ru_utime) + measure.systemSeconds;
  measure.peakKb = usage.ru_maxrss;
}

Measure TimeCat(const fs::path& folder) {
  std::vector<std::string> arguments{"cat"};
  for (int f = 1; f <= kFiles; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "TEXT%03d.TXT", f);
    arguments.push_back((folder / name).string());
  }
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::string out = (folder / "cat.out").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Measure measure;
  if (posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) != 0) return measure;
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  measure.seconds = Seconds(std::chrono::steady_clock::now() - start);
  TakeUsage(usage, measure);
  posix_spawn_file_actions_destroy(&actions);
  fs::remove(folder / "cat.out");
  return measure;
}

// Runs in a child process, so that its peak memory is the conversion's alone. Writes the
// seconds (or -1 when the terminal could not be opened) to resultFd.
[[noreturn]] void ConvertInChild(const fs::path& folder, bool terminal, int resultFd) {
  ProgramFolder() = folder;
  PlatformIni() = ParsePlatformSettings("", folder);
  SetUpDrives(folder, PlatformIni());
  ProgramDir = "C:\\";
  NullDisplay nullDisplay;
  std::unique_ptr<TerminalDisplay> terminalDisplay;
  if (terminal) {
    terminalDisplay = OpenTerminal();
    if (!terminalDisplay) {
      double failed = -1;
      (void)!write(resultFd, &failed, sizeof failed);
      _exit(0);
    }
    InstallDisplay(terminalDisplay.get());
  } else {
    InstallDisplay(&nullDisplay);
  }
  // The texts have lines that the TABs push beyond column 80: the notice pages that name them
  // at the end are passed with RETURN.
  ScriptedKeys returns(std::vector<Key>(1000, keys::kEnter));
  InstallKeySource(&returns);
  SetColour(14, 5);
  auto start = std::chrono::steady_clock::now();
  bool complete = ConvertTextFiles();
  double seconds = Seconds(std::chrono::steady_clock::now() - start);
  if (terminalDisplay) terminalDisplay->Restore();
  if (!complete || FileCount != kFiles) seconds = -2;
  (void)!write(resultFd, &seconds, sizeof seconds);
  _exit(0);
}

Measure Convert(const fs::path& folder, bool terminal) {
  int result[2];
  if (pipe(result) != 0) return {};
  pid_t pid = 0;
  int master = -1;
  if (terminal) {
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) setenv("TERM", "xterm-256color", 1);
  } else {
    pid = fork();
  }
  if (pid < 0) return {};
  if (pid == 0) {
    close(result[0]);
    ConvertInChild(folder, terminal, result[1]);
  }
  close(result[1]);
  // The terminal's output is read and dropped, as a fast terminal would take it.
  if (master >= 0) {
    char buffer[1 << 16];
    for (;;) {
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0 && errno != EINTR) break;
    }
    close(master);
  }
  Measure measure;
  if (read(result[0], &measure.seconds, sizeof measure.seconds) != sizeof measure.seconds)
    measure.seconds = -1;
  close(result[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  TakeUsage(usage, measure);
  return measure;
}

// The rounds of one shape: each measure's runs, in the order they ran.
struct Rounds {
  std::vector<Measure> cat, null, terminal;
};

// The best of the rounds (a busy machine only ever makes a run slower) and their median (what a
// run takes as a rule); the peak memory is the highest of all.
struct Summary {
  Measure best, median;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Summary Summarise(const std::vector<Measure>& runs) {
  Summary summary;
  std::vector<double> seconds, cpu, system;
  for (const Measure& m : runs) {
    seconds.push_back(m.seconds);
    cpu.push_back(m.cpuSeconds);
    system.push_back(m.systemSeconds);
    if (summary.best.seconds < 0 || m.seconds < summary.best.seconds)
      summary.best.seconds = m.seconds;
    if (summary.best.cpuSeconds < 0 || m.cpuSeconds < summary.best.cpuSeconds) {
      summary.best.cpuSeconds = m.cpuSeconds;
      summary.best.systemSeconds = m.systemSeconds;
    }
    summary.best.peakKb = std::max(summary.best.peakKb, m.peakKb);
  }
  summary.median.seconds = Median(seconds);
  summary.median.cpuSeconds = Median(cpu);
  summary.median.systemSeconds = Median(system);
  summary.median.peakKb = summary.best.peakKb;
  return summary;
}

void Report(const char* what, const Summary& m, const Summary& cat, const Summary* base) {
  std::printf(
      "%-26s %7.3f s %5.2f x cat   median %7.3f s %5.2f x cat   cpu %7.3f s %5.2f x cat "
      "(kernel %5.3f s)   peak %5.1f MB",
      what, m.best.seconds, m.best.seconds / cat.best.seconds, m.median.seconds,
      m.median.seconds / cat.median.seconds, m.best.cpuSeconds,
      m.best.cpuSeconds / cat.best.cpuSeconds, m.best.systemSeconds,
      static_cast<double>(m.best.peakKb) / 1024.0);
  if (base) {
    std::printf("   %+.0f %% / cpu %+.0f %% over NullDisplay",
                (m.median.seconds / base->median.seconds - 1) * 100,
                (m.best.cpuSeconds / base->best.cpuSeconds - 1) * 100);
  }
  std::printf("\n");
}

// Makes the input of one shape in folder and measures it; false when the conversion failed.
bool MeasureShape(const fs::path& folder, int lines) {
  fs::create_directories(folder);
  std::uint64_t bytes = MakeInput(folder, lines);
  std::printf("input: %d files x %d lines, %.1f MB\n", kFiles, lines,
              static_cast<double>(bytes) / 1e6);
  std::fflush(stdout);

  TimeCat(folder);  // warms the page cache
  Rounds rounds;
  bool terminal = true;
  for (int i = 0; i < kRounds; ++i) {
    rounds.cat.push_back(TimeCat(folder));
    Measure null = Convert(folder, false);
    if (null.seconds < 0) {
      std::printf("conversion, NullDisplay:   failed\n");
      return false;
    }
    rounds.null.push_back(null);
    if (!terminal) continue;
    Measure term = Convert(folder, true);
    if (term.seconds < 0) {
      std::printf(term.seconds == -1 ? "conversion, terminal:      TerminalDisplay not available\n"
                                     : "conversion, terminal:      failed\n");
      terminal = false;
      continue;
    }
    rounds.terminal.push_back(term);
  }
  Summary cat = Summarise(rounds.cat);
  std::printf("%-26s %7.3f s                median %7.3f s                cpu %7.3f s "
              "           (kernel %5.3f s)\n",
              "cat (read and write):", cat.best.seconds, cat.median.seconds, cat.best.cpuSeconds,
              cat.best.systemSeconds);
  Summary null = Summarise(rounds.null);
  Report("conversion, NullDisplay:", null, cat, nullptr);
  if (terminal) Report("conversion, terminal:", Summarise(rounds.terminal), cat, &null);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: convert-bench [folder]\n");
    return 2;
  }
  fs::path folder = argc > 1
                        ? fs::path(argv[1])
                        : fs::temp_directory_path() / ("velkora-bench-" + std::to_string(getpid()));
  bool own = argc <= 1;
  bool measured = true;
  for (int lines : kShapes) {
    measured = MeasureShape(folder / (std::to_string(lines) + "-lines"), lines);
    if (!measured) break;
  }
  if (own) fs::remove_all(folder);
  return measured ? 0 : 1;
}
