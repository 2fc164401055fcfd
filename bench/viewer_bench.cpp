// The catalogue viewer on the largest KAT file a build can make (5000 records of 80 characters):
// the time to read it, to search it for three words that do not occur (the longest search), and
// per key in the reader (each key redraws the whole page).
//
// With --big, a KAT file of that many megabytes (default 2048) in a temporary folder, mostly a
// hole that reads as zero bytes: the time to the first page, the time to scan it to its end, and
// the peak memory of the whole run.
//
// With --catalogue, a catalogue of that many such texts (default 300) in a temporary folder:
// the time of a search across all texts to its list of hits, and per record beside the search
// of one text.
//
//   viewer-bench [rounds]      default 20 rounds
//   viewer-bench --big [MB]
//   viewer-bench --catalogue [texts]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/display.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "viewer/catalogue_search.h"
#include "viewer/kat_text.h"
#include "viewer/search.h"
#include "viewer/text_reader.h"

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// 5000 records of 80 characters without runs, so that the file is as large as a KAT file gets.
std::string LargestKatFile() {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string bytes;
  for (int record = 0; record < 5000; ++record) {
    for (int i = 0; i < 80; ++i)
      bytes += letters[static_cast<std::size_t>((record * 7 + i) % letters.size())];
    bytes += static_cast<char>(255);
  }
  return bytes;
}

int BigFile(long megabytes) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = fs::temp_directory_path() / ("viewer-bench-" + std::to_string(getpid()));
  fs::create_directories(folder, error);
  fs::path kat = folder / "002.KAT";
  auto sizeBytes = static_cast<std::uintmax_t>(megabytes) << 20;
  {
    std::ofstream out(kat, std::ios::binary | std::ios::trunc);
    for (int i = 1; i <= 30; ++i) out << "Zeile " << i << '\xff';
  }
  fs::resize_file(kat, sizeBytes - 5);
  {
    std::ofstream out(kat, std::ios::binary | std::ios::app);
    out << "Ende\xff";
  }
  MountDrive('C', std::make_unique<FolderDrive>(folder));

  auto start = std::chrono::steady_clock::now();
  KatText text;
  if (!text.Open("C:\\002.KAT")) {
    std::fprintf(stderr, "viewer-bench: cannot open %s\n", kat.c_str());
    return 1;
  }
  text.Scan(250);  // what the viewer scans while it opens a text
  std::string first = text.Line(0);
  double firstMs = MillisecondsSince(start);
  text.ScanAll();
  double scanMs = MillisecondsSince(start);
  std::string last = text.Line(text.Count() - 1);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  fs::remove_all(folder, error);
  UnmountAllDrives();

  std::printf("KAT file %ld MB (sparse), %zu records, first \"%s\", last \"%.20s\"\n", megabytes,
              text.Count(), first.c_str(), last.c_str());
  std::printf("first page: %.0f ms\n", firstMs);
  std::printf("whole scan: %.0f ms\n", scanMs);
  std::printf("peak memory: %ld KB\n", usage.ru_maxrss);
  return 0;
}

// Every tenth text holds the word once, in its middle line.
int WholeCatalogue(int texts) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path folder = fs::temp_directory_path() / ("viewer-bench-" + std::to_string(getpid()));
  fs::create_directories(folder, error);
  std::string kat = LargestKatFile();
  std::vector<LinkedText> linked;
  for (int t = 1; t <= texts; ++t) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.KAT", t);
    std::string bytes = kat;
    if (t % 10 == 0) bytes.replace(2500 * 81, 9, "Nadelwald");
    std::ofstream(folder / name, std::ios::binary) << bytes;
    linked.push_back({"Text " + std::to_string(t), name, 1});
  }
  MountDrive('C', std::make_unique<FolderDrive>(folder));
  NullDisplay display;
  InstallDisplay(&display);
  const std::vector<std::string> words = {"nadelwald"};
  SearchPlace place{"C:", {}};
  constexpr int kRounds = 3;
  CatalogueSearch search;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) search = SearchTexts(linked, words, place);
  double allMs = MillisecondsSince(start) / kRounds;
  // Today's search of one text, for the cost per record beside it.
  KatText one;
  one.OpenBytes(kat);
  one.ScanAll();
  const std::vector<std::string> absent = {"nadelwald"};
  start = std::chrono::steady_clock::now();
  long long found = 0;
  for (int i = 0; i < 20; ++i) found += FindLine(one, absent, 0);
  double oneMs = MillisecondsSince(start) / 20;
  InstallDisplay(nullptr);
  UnmountAllDrives();
  fs::remove_all(folder, error);

  std::printf("catalogue: %d texts of %zu records (%zu KB each)\n", texts, one.Count(),
              kat.size() / 1024);
  std::printf("search of all texts to the list: %.0f ms, %zu records, %zu hits in %zu texts\n",
              allMs, search.records, search.hitCount, search.textsWithHits);
  std::printf("per record: %.0f ns across texts (files read), %.0f ns in one text in memory "
              "(found %lld)\n",
              allMs * 1e6 / static_cast<double>(search.records),
              oneMs * 1e6 / static_cast<double>(one.Count()), found / 20);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--big")
    return BigFile(argc > 2 ? std::atol(argv[2]) : 2048);
  if (argc > 1 && std::string(argv[1]) == "--catalogue")
    return WholeCatalogue(argc > 2 ? std::max(1, std::atoi(argv[2])) : 300);
  int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  if (rounds < 1) rounds = 1;
  NullDisplay display;
  InstallDisplay(&display);
  std::string kat = LargestKatFile();

  auto start = std::chrono::steady_clock::now();
  KatText text;
  for (int i = 0; i < rounds; ++i) {
    text.OpenBytes(kat);
    text.ScanAll();
  }
  double readMs = MillisecondsSince(start) / rounds;

  const std::vector<std::string> words = {"nirgends", "NIEMALS", "keinesfalls"};
  start = std::chrono::steady_clock::now();
  long long found = 0;
  for (int i = 0; i < rounds; ++i) found += FindLine(text, words, 0);
  double searchMs = MillisecondsSince(start) / rounds;

  constexpr int kKeys = 2000;
  std::vector<Key> script;
  for (int i = 0; i < kKeys; ++i)
    script.push_back(keys::Extended(i % 2 ? keys::kPageUp : keys::kPageDown));
  ScriptedKeys scripted(script);
  InstallKeySource(&scripted);
  start = std::chrono::steady_clock::now();
  try {
    ReadText("Benchmark", text, "BENCH.KAT");
  } catch (const ScriptEnded&) {
  }
  double keyUs = MillisecondsSince(start) * 1000.0 / kKeys;
  InstallKeySource(nullptr);
  InstallDisplay(nullptr);

  std::printf("KAT file %zu bytes, %zu records\n", kat.size(), text.Count());
  std::printf("read:   %.3f ms per file\n", readMs);
  std::printf("search: %.3f ms per search through all records (found %lld)\n", searchMs,
              found / rounds);
  std::printf("reader: %.1f us per key (page redrawn)\n", keyUs);
  return 0;
}
