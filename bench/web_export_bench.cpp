// velkora-view --html on the largest catalogue a build makes: 300 texts of 5000 lines, 15 menus
// of 20 entries (files 1 to 254 can be linked; the rest stand in the menus by name). Builds it
// once, then exports it in a child process, so that the peak memory is the export's alone.
// Target: at most 3 times as long as `cp -r` of the written site (timed in the same run, after the
// exports) and under 64 MB.
//
//   web-export-bench [rounds]      default 3 rounds; the best and the worst are shown
//   WEB_EXPORT_BENCH_SEARCH=1      also searches the site in headless chromium: what each query
//                                  loads of the index and when its first hits show
//
// The target holds for the worst round. On a busy machine the wall time varies; the processor
// time says what the export itself costs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string>
#include <vector>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "platform/console/display.h"
#include "platform/media/drive_setup.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/host/settings.h"
#include "parameter_set/parameters.h"
#include "web/web_export.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTexts = 300;
constexpr int kLines = 5000;

// Lines of a dealer's offer text: a head with a frame, entries with blanks, prices and words.
std::string OfferText(int text) {
  static const char* const kWords[] = {"Programm", "Spiel",   "Diskette", "Grafik", "Maus",
                                       "Drucker",  "Version", "deutsch",  "Farben", "Hilfe"};
  std::string bytes = "\xda" + std::string(76, '\xc4') + "\xbf\r\n";
  for (int line = 1; line < kLines; ++line) {
    switch (line % 5) {
      case 0:
        bytes += std::string(78, '-');
        break;
      case 1: {
        char head[96];
        std::snprintf(head, sizeof head,
                      "T-%03d-%04d  TITEL %d                               "
                      "Shareware %2d DM",
                      text, line, line, line % 90);
        bytes += head;
        break;
      }
      default:
        bytes += "        ";
        for (int w = 0; w < 8; ++w) {
          bytes += kWords[(text + line * 3 + w) % 10];
          bytes += ' ';
        }
        bytes += "\x84\x94\x81 <&>";
    }
    bytes += "\r\n";
  }
  return bytes;
}

void WriteCatalogueSources(const fs::path& folder) {
  for (int text = 1; text <= kTexts; ++text) {
    char name[32];
    std::snprintf(name, sizeof name, "T%03d.TXT", text);
    std::ofstream(folder / name, std::ios::binary) << OfferText(text);
  }
  std::string menu;
  for (int m = 0; m < 15; ++m) {
    char line[64];
    std::snprintf(line, sizeof line, "\xcd\r\n         R Rubrik %d\r\n", m + 1);
    menu += line;
    for (int e = 0; e < 20; ++e) {
      std::snprintf(line, sizeof line, "T%03d     %c Text %d\r\n", m * 20 + e + 1, 'A' + e,
                    m * 20 + e + 1);
      menu += line;
    }
  }
  std::ofstream(folder / "VELKORA.MEN", std::ios::binary) << menu;
}

struct Measure {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKilobytes = 0;
  int status = -1;
};

Measure ExportInChild(const fs::path& folder, const fs::path& site) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    std::FILE* quiet = std::fopen("/dev/null", "w");
    _exit(ExportWebSite('C', site.string(), quiet, stderr));
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Measure measure;
  measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  measure.peakKilobytes = usage.ru_maxrss;
  measure.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  measure.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  (void)folder;
  return measure;
}

// Runs a program and returns its output.
std::string Output(std::vector<std::string> arguments) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "";
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return text;
}

std::string Attribute(const std::string& dom, const std::string& name) {
  std::size_t at = dom.find(name + "=\"");
  if (at == std::string::npos) return "";
  at += name.size() + 2;
  return dom.substr(at, dom.find('"', at) - at);
}

// Searches of the site in headless chromium: what each query loaded of the index and when its
// first hits showed.
void SearchInBrowser(const fs::path& site) {
  for (const char* query : {"xyzzy", "programm", "programm+spiel", "diskette+farben", "t"}) {
    std::vector<std::string> arguments = {"chromium", "--headless", "--disable-gpu",
                                          "--no-first-run", "--virtual-time-budget=20000",
                                          "--user-data-dir=" + (site.parent_path() / "profil").string(),
                                          "--dump-dom",
                                          "file://" + (site / "suche.html").string() + "?q=" + query};
    if (geteuid() == 0) arguments.insert(arguments.begin() + 1, "--no-sandbox");
    std::string dom = Output(arguments);
    if (dom.empty()) {
      std::printf("search: chromium did not run\n");
      return;
    }
    std::uint64_t loaded = 0;
    std::string names = Attribute(dom, "data-geladen") + " ";
    int parts = 0;
    for (std::size_t from = 0, space; (space = names.find(' ', from)) != std::string::npos;
         from = space + 1) {
      std::string name = names.substr(from, space - from);
      if (name.empty()) continue;
      std::error_code error;
      loaded += fs::file_size(site / name, error);
      ++parts;
    }
    std::string first = Attribute(dom, "data-erste");
    std::printf("search \"%s\": %d parts, %.2f MB loaded, first hits at %s\n", query, parts,
                static_cast<double>(loaded) / 1048576.0,
                first.empty() ? "(none)" : (first + " ms").c_str());
  }
}

// The best of three copies of the site with cp -r, in seconds.
double CopySeconds(const fs::path& site) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    fs::path copy = site.parent_path() / "kopie";
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
      execlp("cp", "cp", "-r", site.c_str(), copy.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::error_code error;
    fs::remove_all(copy, error);
  }
  return best;
}

std::uint64_t FolderBytes(const fs::path& folder, int* files) {
  std::uint64_t bytes = 0;
  *files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    bytes += entry.file_size();
    ++*files;
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  fs::path folder = fs::temp_directory_path() / ("web-export-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  WriteCatalogueSources(folder);

  ProgramFolder() = folder;
  PlatformIni() = ParsePlatformSettings("", folder);
  SetUpDrives(folder, PlatformIni());
  ProgramDir = "C:\\";
  NullDisplay display;
  InstallDisplay(&display);
  ScriptedKeys keys(std::vector<Key>(20, keys::kEnter));
  InstallKeySource(&keys);
  LoadParameters();
  if (!ConvertTextFiles() || FileCount != kTexts || !WriteControlFile()) {
    std::fprintf(stderr, "web-export-bench: the catalogue could not be built\n");
    return 1;
  }
  std::uint64_t katBytes = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".KAT") katBytes += entry.file_size();

  std::vector<Measure> measures;
  for (int round = 0; round < rounds; ++round)
    measures.push_back(ExportInChild(folder, folder / "web"));
  int files = 0;
  std::uint64_t siteBytes = FolderBytes(folder / "web", &files);
  double copySeconds = CopySeconds(folder / "web");
  if (std::getenv("WEB_EXPORT_BENCH_SEARCH")) SearchInBrowser(folder / "web");
  std::error_code error;
  if (std::getenv("WEB_EXPORT_BENCH_KEEP")) {
    std::printf("kept: %s\n", folder.c_str());
  } else {
    fs::remove_all(folder, error);
  }

  std::sort(measures.begin(), measures.end(),
            [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
  std::printf("catalogue: %d texts x %d lines, KAT files %.1f MB\n", kTexts, kLines,
              static_cast<double>(katBytes) / 1048576.0);
  std::printf("site: %d files, %.1f MB (%.2f x the KAT files)\n", files,
              static_cast<double>(siteBytes) / 1048576.0,
              static_cast<double>(siteBytes) / static_cast<double>(katBytes));
  std::printf("cp -r of the site: %.3f s\n", copySeconds);
  for (const Measure& measure : {measures.front(), measures.back()})
    std::printf("export: %.3f s (processor %.3f s), %.1f x cp, peak %.1f MB, exit status %d\n",
                measure.seconds, measure.cpuSeconds, measure.seconds / copySeconds,
                static_cast<double>(measure.peakKilobytes) / 1024.0, measure.status);
  bool met = measures.back().seconds <= 3 * copySeconds &&
             measures.back().peakKilobytes < 64 * 1024 && measures.back().status == 0;
  std::printf("target (at most 3 x cp, under 64 MB): %s\n", met ? "met" : "NOT met");
  return met ? 0 : 1;
}
