// The catalogue viewer on the largest KAT file a build can make (5000 records of 80 characters):
// the time to read it, to search it for three words that do not occur (the longest search), and
// per key in the reader (each key redraws the whole page).
//
//   viewer-bench [rounds]      default 20 rounds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "viewer/catalogue_model.h"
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

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  if (rounds < 1) rounds = 1;
  NullDisplay display;
  InstallDisplay(&display);
  std::string kat = LargestKatFile();

  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> lines;
  for (int i = 0; i < rounds; ++i) lines = ReadKatFile(kat);
  double readMs = MillisecondsSince(start) / rounds;

  const std::vector<std::string> words = {"nirgends", "NIEMALS", "keinesfalls"};
  start = std::chrono::steady_clock::now();
  int found = 0;
  for (int i = 0; i < rounds; ++i) found += FindLine(lines, words, 0);
  double searchMs = MillisecondsSince(start) / rounds;

  constexpr int kKeys = 2000;
  std::vector<Key> script;
  for (int i = 0; i < kKeys; ++i)
    script.push_back(keys::Extended(i % 2 ? keys::kPageUp : keys::kPageDown));
  ScriptedKeys scripted(script);
  InstallKeySource(&scripted);
  start = std::chrono::steady_clock::now();
  try {
    ReadText("Benchmark", lines);
  } catch (const ScriptEnded&) {
  }
  double keyUs = MillisecondsSince(start) * 1000.0 / kKeys;
  InstallKeySource(nullptr);
  InstallDisplay(nullptr);

  std::printf("KAT file %zu bytes, %zu records\n", kat.size(), lines.size());
  std::printf("read:   %.3f ms per file\n", readMs);
  std::printf("search: %.3f ms per search through all records (found %d)\n", searchMs,
              found / rounds);
  std::printf("reader: %.1f us per key (page redrawn)\n", keyUs);
  return 0;
}
