// The fault sweep: a whole run of the program (a demo build, or an exit save) once without a
// fault, then once for every call N = 1, 2, ... of one kind (open, write, fsync, rename, close),
// each run in a process of its own with the fault library preloaded, which fails exactly that
// call. After each run the files are held against the files before and after the faultless run:
//   - the run ends through the exit sequence, without a crash and without a loop;
//   - VA004D17.DAT is the old or the new file;
//   - VELKORA.ASS and VELKORA.BAK are there as before and decode as complete control files;
//   - every KAT file is whole: one that a faultless build wrote;
//   - no file is left that neither run had (VELKORA.DIR, *.$$$), nothing in the temporary folder;
//   - a run whose files or diskette differ from the faultless run's told the dealer so, and a
//     cause on the screen is the one the fault gave.
// The sweep ends for a kind when the fault no longer strikes: the run then had no fault.
//
// A kind with "-on" (write-on) fails the N-th call and every later one: a disk that stays full.
//
// velkora-fault-sweep <build|save|stick> <open|write|fsync|rename|close>[-on] [jobs]
// velkora-fault-sweep <build|save|stick> <read|pread|unlink|opendir|readdir|posix_spawn|flock>
// Where a kind's calls run into the thousands, N is sampled: the first 20, then evenly spread,
// at most 100 runs.
// (stick: the build onto a folder drive, as onto a stick's mount point; export: velkora-view's
// web export of the catalogue over an earlier site)
// With VELKORA_SWEEP_KEEP=1 every run's folder, files and screens stay for a look.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_format/catalogue_decoder.h"
#include "host_tools.h"
#include "platform/text/cp437.h"
#include "platform/media/drive_setup.h"
#include "platform/host/host_process.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/host/settings.h"
#include "platform/console/video.h"
#include "session.h"
#include "program/exit_sequence.h"
#include "web/web_export.h"
#include "sweep_dealer.h"
#include "sweep_files.h"

namespace fs = std::filesystem;

namespace {

// ---- Scenarios ----

struct Scenario {
  const char* name;
  int builds;            // F3 runs before ESC
  bool onStick = false;  // drive A: is a folder (a stick's mount point) instead of a box
  bool exportSite = false;  // the web export of drive C: over an earlier site, instead of a run
};
constexpr Scenario kScenarios[] = {
    {"build", 1}, {"save", 0}, {"stick", 1, true}, {"export", 1, false, true}};


const Scenario* FindScenario(const std::string& name) {
  for (const Scenario& scenario : kScenarios)
    if (name == scenario.name) return &scenario;
  return nullptr;
}

// The state a run starts from. For the build: the demo catalogue after two earlier builds from
// other menu sources, so that the control file, its backup and the KAT files exist and differ
// from what the next build writes. The parameter file has a line after its end marker, which a
// save drops, so that the old and the new file differ.
void PrepareStart(const Scenario& scenario, const fs::path& start) {
  Session session;
  for (const auto& entry : fs::directory_iterator(fs::path(VELKORA_SOURCE_DIR) / "demo")) {
    std::string name = entry.path().filename().string();
    if (name.front() == '.' || name == "README.md") continue;
    fs::copy_file(entry.path(), session.Folder() / name);
  }
  std::string parameters = session.ReadFile("VA004D17.DAT");
  session.WriteFile("VA004D17.DAT", "A:" + parameters.substr(2));
  if (scenario.builds > 0) {
    const std::string menus = session.ReadFile("VELKORA.MEN");
    const std::string info = session.ReadFile("INFO.TXT");
    for (const char* extra : {"ALT      A Alte Rubrik\r\n", "ALT      B Noch eine\r\n"}) {
      session.WriteFile("VELKORA.MEN", menus + Cp("═══\r\n") + extra);
      session.WriteFile("INFO.TXT", info + "Eine alte Zeile\r\n");
      Dealer dealer(1);
      InstallKeySource(&dealer);
      if (!session.Run()) std::fprintf(stderr, "the earlier build did not end\n");
    }
    session.WriteFile("VELKORA.MEN", menus);
    session.WriteFile("INFO.TXT", info);
  }
  session.WriteFile("VA004D17.DAT", session.ReadFile("VA004D17.DAT") + "nach dem Ende\r\n");
  if (scenario.exportSite) {
    // An earlier site from another catalogue text, which the export replaces.
    const std::string info = session.ReadFile("INFO.TXT");
    session.WriteFile("INFO.TXT", info + "Eine alte Zeile\r\n");
    Dealer dealer(1);
    InstallKeySource(&dealer);
    session.Run();
    std::FILE* quiet = std::fopen("/dev/null", "w");
    if (ExportWebSite('C', (session.Folder() / kSiteFolder).string(), quiet, quiet) != 0)
      std::fprintf(stderr, "the earlier export failed\n");
    std::fclose(quiet);
    session.WriteFile("INFO.TXT", info);
    Dealer again(1);
    InstallKeySource(&again);
    session.Run();
  }
  CopyFolder(session.Folder(), start);
}

// ---- One run, in the child process ----

struct Faults {
  void (*arm)() = nullptr;
  void (*disarm)() = nullptr;
  long (*calls)() = nullptr;
  int (*fired)() = nullptr;
};

Faults FindFaults() {
  Faults faults;
  faults.arm = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "velkora_fault_arm"));
  faults.disarm = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "velkora_fault_disarm"));
  faults.calls = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "velkora_fault_calls"));
  faults.fired = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "velkora_fault_fired"));
  return faults;
}

// Writes to work/result: the folder, whether the fault struck, the calls counted, how the run
// ended, then every screen seen, each ended by a line of a form feed.
int RunChild(const Scenario& scenario, const fs::path& start, const fs::path& work) {
  Faults faults = FindFaults();
  if (!faults.arm || !faults.disarm || !faults.calls || !faults.fired) {
    std::fprintf(stderr, "the fault library is not loaded\n");
    return 2;
  }
  Session session;
  CopyFolder(start, session.Folder());
  if (scenario.onStick) {
    fs::create_directories(session.Folder() / "stick");
    PlatformIni().drives['A'].type = DriveSettings::Type::kFolder;
    PlatformIni().drives['A'].path = session.Folder() / "stick";
    SetUpDrives(session.Folder(), PlatformIni());
  }
  Dealer dealer(scenario.builds);
  InstallKeySource(&dealer);
  std::string outcome;
  std::string told;  // the export's messages, as its screen
  faults.arm();
  try {
    if (scenario.exportSite) {
      char* bytes = nullptr;
      std::size_t size = 0;
      std::FILE* messages = open_memstream(&bytes, &size);
      int status = ExportWebSite('C', (session.Folder() / kSiteFolder).string(), messages,
                                 messages);
      std::fclose(messages);
      told.assign(bytes, size);
      std::free(bytes);
      outcome = status == 0 ? "ended" : "ended-unsaved";
    } else {
      outcome = session.Run() ? (ProgramExitStatus == 0 ? "ended" : "ended-unsaved") : "loop";
    }
  } catch (const std::exception& error) {
    outcome = std::string("exception: ") + error.what();
  }
  faults.disarm();
  EndHostChildren();  // what the end of the program runs (atexit), which _exit below skips
  dealer.screens.push_back(scenario.exportSite ? told : ScreenText());
  std::ostringstream out;
  out << session.Folder().string() << "\n"
      << faults.fired() << " " << faults.calls() << "\n"
      << outcome << "\n";
  for (const std::string& screen : dealer.screens) out << screen << "\f\n";
  WriteWhole(work / "result", out.str());
  std::fflush(nullptr);
  _exit(0);  // the folder stays for the parent to inspect
}

// ---- The parent ----

struct Run {
  long n = 0;
  fs::path work;
  pid_t pid = 0;
  int status = 0;
  // From the result file.
  fs::path folder;
  bool fired = false;
  long calls = 0;
  std::string outcome;
  std::vector<std::string> screens;
  std::string injected;  // what the fault library struck
  // From the check.
  std::vector<std::string> problems;
  std::vector<std::string> knownProblems;
};

std::string selfPath;
std::string shimPath = VELKORA_FAULT_SHIM;
bool sweepFailsOn = false;  // a kind with "-on": every call from the N-th on fails

pid_t StartChild(const std::string& scenario, const std::string& kind, Run& run,
                 const fs::path& start) {
  fs::create_directories(run.work / "tmp");
  pid_t pid = fork();
  if (pid != 0) return pid;
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(),
         1);
  setenv("LD_PRELOAD", shimPath.c_str(), 1);
  std::string call = kind, how;
  if (call.size() > 3 && call.compare(call.size() - 3, 3, "-on") == 0) {
    call.resize(call.size() - 3);
    how = ":on";
  }
  setenv("VELKORA_FAULT", (call + ":" + std::to_string(run.n) + how).c_str(), 1);
  setenv("VELKORA_FAULT_DEFERRED", "1", 1);
  setenv("VELKORA_FAULT_REPORT", (run.work / "fault").c_str(), 1);
  setenv("TMPDIR", (run.work / "tmp").c_str(), 1);
  unsetenv("VELKORA_FAULT_OWNER");
  std::string n = std::to_string(run.n);
  execl(selfPath.c_str(), selfPath.c_str(), "--child", scenario.c_str(), start.c_str(),
        run.work.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

void ReadResult(Run& run) {
  std::ifstream in(run.work / "result", std::ios::binary);
  std::string folder, outcome, line;
  std::getline(in, folder);
  in >> run.fired >> run.calls;
  std::getline(in, line);
  std::getline(in, run.outcome);
  run.folder = folder;
  std::string screen;
  while (std::getline(in, line)) {
    if (line == "\f") {
      run.screens.push_back(screen);
      screen.clear();
    } else {
      screen += line + "\n";
    }
  }
  run.injected = ReadWhole(run.work / "fault");
  if (!run.injected.empty() && run.injected.back() == '\n') run.injected.pop_back();
}

// Runs the children for the given N, at most jobs at a time; done sees each run as it ends.
void RunAll(const std::string& scenario, const std::string& kind, std::vector<Run>& runs,
            const fs::path& start, unsigned jobs, const std::function<void(Run&)>& done) {
  std::size_t next = 0, running = 0;
  std::map<pid_t, Run*> live;
  while (next < runs.size() || running > 0) {
    while (running < jobs && next < runs.size()) {
      Run& run = runs[next++];
      run.pid = StartChild(scenario, kind, run, start);
      live[run.pid] = &run;
      ++running;
    }
    int status = 0;
    pid_t ended = wait(&status);
    if (ended < 0) break;
    auto it = live.find(ended);
    if (it == live.end()) continue;
    it->second->status = status;
    ReadResult(*it->second);
    done(*it->second);
    live.erase(it);
    --running;
  }
}

bool exportSweep = false;  // the export's messages are its screens

bool Told(const std::vector<std::string>& screens) {
  // The export says what it could not do in its own words (its summary names what is missing
  // from the Impressum with "fehlt" in every run).
  static const char* const kExportWords[] = {"konnte nicht", "kann nicht", "nicht lesbar",
                                             "nicht entfernt", "abgebrochen"};
  if (exportSweep) {
    for (const std::string& screen : screens)
      for (const char* word : kExportWords)
        if (screen.find(word) != std::string::npos) return true;
    return false;
  }
  static const char* const kWords[] = {"FEHLER",        "konnte nicht",      "kann nicht",
                                       "nicht gelesen", "nicht geschrieben", "nicht angelegt",
                                       "Ursache",       "abgebrochen",       "fehlt",
                                       "nicht lesbar",  "nicht umgeformt",
                                       "nicht entfernt"};
  for (const std::string& screen : screens)
    for (const char* word : kWords)
      if (screen.find(word) != std::string::npos) return true;
  return false;
}

bool IsControlFile(const std::string& name) {
  return name == "VELKORA.ASS" || name == "VELKORA.BAK";
}

bool IsKatFile(const std::string& name) {
  return name.size() == 7 && name.compare(3, 4, ".KAT") == 0;
}

bool InImage(const std::string& name) {
  return name.find(".img:") != std::string::npos;
}

// The invariants; each problem as one line.
std::vector<std::string> Check(const Run& run, const Files& before, const Files& after,
                               const Run& reference) {
  std::vector<std::string> problems;
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
    problems.push_back("the run died (status " + std::to_string(run.status) + ")");
    return problems;
  }
  if (run.outcome.rfind("ended", 0) != 0) problems.push_back("the run did not end: " + run.outcome);
  // A KAT file is whole when it is one that a faultless build wrote, under whatever name (a
  // source left out moves the later files up).
  std::set<std::string> wholeKatFiles;
  for (const Files* files : {&before, &after})
    for (const auto& [name, bytes] : *files)
      if (IsKatFile(name)) wholeKatFiles.insert(bytes);

  Files files = Snapshot(run.folder);
  bool differs = run.outcome != reference.outcome;
  for (const auto& [name, bytes] : files) {
    if (name == "VELKORA.LOG") continue;  // holds the time of its build: never the same twice
    auto old = before.find(name);
    auto now = after.find(name);
    bool isOld = old != before.end() && old->second == bytes;
    bool isNew = now != after.end() && now->second == bytes;
    if (!isNew) differs = true;
    if (InImage(name)) continue;  // what a diskette holds only has to match what was told
    if (old == before.end() && now == after.end()) {
      problems.push_back("left behind: " + name);
      continue;
    }
    if (name == "VA004D17.DAT" && !isOld && !isNew)
      problems.push_back(name + " is neither the old nor the new file");
    if (IsKatFile(name) && !wholeKatFiles.count(bytes))
      problems.push_back(name + " is not a whole KAT file");
    if (IsControlFile(name) && !DecodeControlFile(bytes).complete)
      problems.push_back(name + " is not a complete control file");
  }
  // The site is the old one or the new one, whole: never some pages of each.
  bool oldSite = true, newSite = true;
  const std::string site = std::string(kSiteFolder) + "/";
  for (const Files* side : {static_cast<const Files*>(&files), &before, &after})
    for (const auto& [name, bytes] : *side) {
      if (name.rfind(site, 0) != 0) continue;
      auto in = [&](const Files& set) {
        auto at = set.find(name);
        auto mine = files.find(name);
        return at != set.end() && mine != files.end() && at->second == mine->second;
      };
      oldSite = oldSite && in(before);
      newSite = newSite && in(after);
    }
  if (!oldSite && !newSite) problems.push_back("the site is neither the old nor the new one");
  for (const auto& [name, bytes] : after) {
    if (files.count(name) || name == "VELKORA.LOG") continue;
    differs = true;
    if (IsControlFile(name) && before.count(name)) problems.push_back(name + " is gone");
  }
  for (const auto& entry : fs::directory_iterator(run.work / "tmp"))
    if (entry.path() != run.folder)
      problems.push_back("left in the temporary folder: " + entry.path().filename().string());
  if (differs && !Told(run.screens))
    problems.push_back("the files differ from the faultless run, and no screen told of a failure");
  // A cause on the screen is the one the fault gave.
  static const std::map<std::string, std::string> kCauses = {
      {"open", "zu viele offene Dateien"},
      {"write", "Datenträger voll"},
      {"fsync", "Ein-/Ausgabefehler des Datenträgers"},
      {"rename", "Ein-/Ausgabefehler des Datenträgers"},
      {"close", "Ein-/Ausgabefehler des Datenträgers"},
      {"read", "Ein-/Ausgabefehler des Datenträgers"},
      {"pread", "Ein-/Ausgabefehler des Datenträgers"}};
  std::string kind = run.injected.substr(0, run.injected.find(' '));
  // Words that name a cause the fault cannot have had: every file is there and is this build's,
  // and the dealer reads German. (The faultless run shows none of them.)
  static const char* const kWrongWords[] = {"gehört nicht zu diesem Katalog",
                                            "fehlt im Programmverzeichnis",
                                            "ist größer als eine leere Diskette",
                                            "fehlt auf der Diskette",
                                            "Too many open files",
                                            "No space left on device",
                                            "Input/output error"};
  for (const std::string& screen : run.screens) {
    // A message wrapped at column 80 reads on across the row end.
    std::string joined = screen;
    std::erase(joined, '\n');
    for (const char* words : kWrongWords)
      if (joined.find(words) != std::string::npos)
        problems.push_back(std::string("a wrong cause on the screen: ") + words);
    // One failed call has one cause, told once: never a row for each file it kept off a
    // diskette.
    const std::string row = "konnte nicht fehlerfrei";
    if (!sweepFailsOn && screen.find(row) != screen.rfind(row))
      problems.push_back("one fault told as several failed copies");
  }
  if (kCauses.count(kind)) {
    for (const std::string& screen : run.screens) {
      for (std::size_t at = screen.find("Ursache: "); at != std::string::npos;
           at = screen.find("Ursache: ", at + 1)) {
        std::string cause = screen.substr(at + 9, screen.find('\n', at) - at - 9);
        if (cause.rfind(kCauses.at(kind), 0) != 0)
          problems.push_back("a wrong cause on the screen: " + cause);
      }
    }
  }
  return problems;
}

// Faults that the sweep finds and whose mend is under way elsewhere: the call struck first (a
// part of its path, empty for any) and the problem (a part of its text). They are listed in every
// run, counted, and do not fail it; an entry is taken out once its mend has landed.
struct KnownGap {
  const char* struck;
  const char* problem;
  const char* note;
};
constexpr KnownGap kKnownGaps[] = {
    {"", "", ""},  // none at the moment
};

const KnownGap* FindKnownGap(const Run& run, const std::string& problem) {
  for (const KnownGap& gap : kKnownGaps)
    if (gap.problem[0] && run.injected.find(gap.struck) != std::string::npos &&
        problem.find(gap.problem) != std::string::npos)
      return &gap;
  return nullptr;
}

// The exit code of a sweep that cannot run here: a failure under CI=true, else a skip (77).
int CannotRun(const char* reason) {
  const char* ci = std::getenv("CI");
  bool underCi = ci && std::string(ci) == "true";
  std::printf("%s: %s\n", underCi ? "needed but missing" : "skipped", reason);
  return underCi ? 1 : 77;
}

constexpr long kMostRuns = 100;
constexpr long kFirstRuns = 20;

// The calls to fail: 1 to calls + 1, or a sample of them when there are too many.
std::vector<long> SampledCalls(long calls) {
  std::vector<long> sample;
  if (calls + 1 <= kMostRuns) {
    for (long n = 1; n <= calls + 1; ++n) sample.push_back(n);
    return sample;
  }
  for (long n = 1; n <= kFirstRuns; ++n) sample.push_back(n);
  const long spread = kMostRuns - kFirstRuns - 1;
  for (long i = 1; i <= spread; ++i) {
    long n = kFirstRuns + (calls - kFirstRuns) * i / spread;
    if (n > sample.back()) sample.push_back(n);
  }
  sample.push_back(calls + 1);
  return sample;
}

int Sweep(const Scenario& scenario, const std::string& kind, unsigned jobs) {
  sweepFailsOn = kind.size() > 3 && kind.compare(kind.size() - 3, 3, "-on") == 0;
  exportSweep = scenario.exportSite;
  if (scenario.builds > 0 && !HostHasTool("mformat"))
    return CannotRun("mtools for the diskettes of the build (Debian package mtools)");
  fs::path base = fs::temp_directory_path() / ("velkora-sweep-" + std::string(scenario.name) + "-" +
                                               kind + "-" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::path start = base / "start";
  PrepareStart(scenario, start);
  Files before = Snapshot(start);

  std::vector<Run> references(1);
  references[0].n = 0;
  references[0].work = base / "reference";
  RunAll(scenario.name, kind, references, start, 1, [](Run&) {});
  Run& reference = references[0];
  if (!WIFEXITED(reference.status) || WEXITSTATUS(reference.status) != 0 ||
      reference.outcome != "ended" || Told(reference.screens)) {
    std::printf("the faultless run failed: %s\n%s", reference.outcome.c_str(),
                reference.screens.empty() ? "" : reference.screens.back().c_str());
    return 1;
  }
  Files after = Snapshot(reference.folder);

  // Each run is checked as it ends; one without problems leaves nothing on the disk.
  auto check = [&](Run& run) {
    for (std::string& problem : Check(run, before, after, reference))
      (FindKnownGap(run, problem) ? run.knownProblems : run.problems).push_back(problem);
    if (run.problems.empty() && !std::getenv("VELKORA_SWEEP_KEEP")) fs::remove_all(run.work);
  };
  // Calls 1 to the count of the faultless run, then on until a run has no fault. Where a call
  // happens more often than kMostRuns times, the first kFirstRuns and then calls evenly spread
  // up to the last are taken.
  std::vector<Run> runs;
  for (long n : SampledCalls(reference.calls)) {
    Run run;
    run.n = n;
    run.work = base / ("run-" + std::to_string(n));
    runs.push_back(run);
  }
  RunAll(scenario.name, kind, runs, start, jobs, check);
  while (runs.back().fired && runs.size() < static_cast<std::size_t>(2 * reference.calls + 10)) {
    Run run;
    run.n = runs.back().n + 1;
    run.work = base / ("run-" + std::to_string(run.n));
    std::vector<Run> more{run};
    RunAll(scenario.name, kind, more, start, 1, check);
    runs.push_back(more[0]);
  }

  int failed = 0, struck = 0;
  std::map<const KnownGap*, int> known;
  for (const Run& run : runs) {
    struck += run.fired;
    for (const std::string& problem : run.knownProblems) {
      ++known[FindKnownGap(run, problem)];
      std::printf("known %s %s N=%ld (%s): %s\n", scenario.name, kind.c_str(), run.n,
                  run.injected.c_str(), problem.c_str());
    }
    if (run.problems.empty()) continue;
    ++failed;
    std::printf("FAILED %s %s N=%ld (%s):\n", scenario.name, kind.c_str(), run.n,
                run.injected.empty() ? "no fault" : run.injected.c_str());
    for (const std::string& problem : run.problems) std::printf("  %s\n", problem.c_str());
    if (!run.screens.empty()) std::printf("  last screen:\n%s", run.screens.back().c_str());
  }
  for (const auto& [gap, count] : known) std::printf("known gap, %d runs: %s\n", count, gap->note);
  std::printf("%s %s: %zu runs (%d with the fault, %ld %s calls in the faultless run), %d failed\n",
              scenario.name, kind.c_str(), runs.size() + 1, struck, reference.calls, kind.c_str(),
              failed);
  if (failed == 0 && !std::getenv("VELKORA_SWEEP_KEEP")) {
    fs::remove_all(base);
  } else {
    std::printf("the runs are kept in %s\n", base.c_str());
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  selfPath = fs::canonical("/proc/self/exe").string();
  if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
    const Scenario* scenario = FindScenario(argv[2]);
    return scenario ? RunChild(*scenario, argv[3], argv[4]) : 2;
  }
  static const std::set<std::string> kKinds = {
      "open",     "write",    "fsync",   "rename",  "close",       "open-on",
      "write-on", "fsync-on", "rename-on", "close-on", "read",    "pread",
      "unlink",   "opendir",  "readdir", "posix_spawn", "flock"};
  if (argc < 3 || !FindScenario(argv[1]) || !kKinds.count(argv[2])) {
    std::fprintf(
        stderr,
        "usage: velkora-fault-sweep <build|save> <open|write|fsync|rename|close>[-on] [jobs]\n");
    return 2;
  }
  unsigned jobs = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 3;
  return Sweep(*FindScenario(argv[1]), argv[2], std::max(jobs, 1u));
}
