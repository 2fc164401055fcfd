#include "program/build_command.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "catalogue_build/build_driver.h"
#include "catalogue_build/build_report.h"
#include "catalogue_build/comparison_table.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/text_conversion.h"
#include "parameter_set/parameters.h"
#include "parameter_set/recovery_file.h"
#include "platform/console/display.h"
#include "platform/console/machine.h"
#include "platform/dos/dos.h"
#include "platform/host/host_process.h"
#include "platform/host/settings.h"
#include "platform/media/cd_drive.h"
#include "platform/media/diskette.h"
#include "platform/session/run_guard.h"
#include "platform/text/cp437.h"
#include "program/build_answers.h"
#include "program/build_progress_view.h"
#include "web/web_export.h"

namespace {

struct BuildCall {
  std::optional<std::string> drive;  // "A:" or "B:"
  bool printTable = false;
  std::optional<std::string> site;
};

constexpr const char* kName = "velkora-setup --build";

// A wrong call: what was wrong and where the options are listed.
bool WrongCall(const std::string& what) {
  std::fprintf(stderr, "%s: %s\nAufruf: velkora-setup --build [--drive A:|B:] [--print-table] "
               "[--html ORDNER]\n", kName, what.c_str());
  return false;
}

bool ParseCall(int argc, char** argv, BuildCall& call) {
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--build") continue;
    if (argument == "--print-table") {
      call.printTable = true;
    } else if (argument == "--drive" || argument == "--html") {
      if (i + 1 >= argc || std::strlen(argv[i + 1]) == 0)
        return WrongCall(argument + " braucht einen Wert.");
      std::string value = argv[++i];
      if (argument == "--html") {
        call.site = value;
        continue;
      }
      if (value.size() != 2 || value[1] != ':' ||
          ((value[0] & ~0x20) != 'A' && (value[0] & ~0x20) != 'B'))
        return WrongCall("--drive nimmt A: oder B:, nicht " + value + ".");
      call.drive = std::string{static_cast<char>(value[0] & ~0x20), ':'};
    } else {
      return WrongCall("unbekanntes Argument " + argument + ".");
    }
  }
  return true;
}

// Every line the build tells goes to standard error as it arises.
void Tell(const std::string& line) {
  BreakProgressLine();
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

int Fail(const std::string& why) {
  Tell(std::string(kName) + ": " + why);
  return kBuildFailed;
}

// The drive letter of a target drive that can take a set, 0 when none.
char TargetLetter() {
  if (TargetDrive.size() != 2 || TargetDrive[1] != ':') return 0;
  char letter = static_cast<char>(TargetDrive[0] & ~0x20);
  if (letter < 'A' || letter > 'Z' || letter == kProgramDrive || !DosDriveMounted(letter)) return 0;
  return letter;
}

// The diskettes a set needs on a diskette drive, counted as the diskette phase plans them: the
// program files without a check, then each KAT file where it fits, the label taking a root entry
// and one entry always kept free.
int DiskettesNeeded(char letter) {
  std::optional<DisketteGeometry> geometry = DisketteGeometryOf(letter);
  if (!geometry || geometry->rootEntries == 0) return 1;
  int diskettes = 1;
  std::uint64_t clusters = geometry->clusters;
  std::uint64_t entries = geometry->rootEntries - 1;
  auto take = [&](std::uint64_t size) {
    clusters -= std::min(clusters, geometry->ClustersFor(size));
    entries -= std::min<std::uint64_t>(entries, 1);
  };
  for (const char* name : {"VELKORA.EXE", "VELKORA.ASS", "VELKORA.BIN", "VELKORA.PIC"})
    if (auto size = DosFileLength(ProgramDir + name)) take(*size);
  for (int n = 1; n <= FileCount; ++n) {
    auto size = DosFileLength(ProgramDir + FileTable[n][1] + ".KAT");
    if (!size) continue;
    if (entries <= 1 || geometry->ClustersFor(*size) > clusters) {
      ++diskettes;
      clusters = geometry->clusters;
      entries = geometry->rootEntries - 1;
    }
    take(*size);
  }
  return diskettes;
}

// The checks that need no build: the folder and its files as a window would find them.
int CheckBeforeBuild(const BuildCall& call, std::string& loadedTarget) {
  if (!LoadParameters()) {
    if (OversizedParameterFile() > 0)
      return Fail(Cp437ToUtf8(ProgramDir + kParameterFileName) +
                  " ist keine Parameterdatei: sie hat " + std::to_string(OversizedParameterFile()) +
                  " Bytes, eine Parameterdatei höchstens " + std::to_string(kMaxParameterFileBytes) +
                  " (1 MiB); es wurde nichts geschrieben.");
    return Fail(Cp437ToUtf8(ProgramDir + kParameterFileName) + " kann nicht gelesen werden (" +
                Cp437ToUtf8(DosLastErrorText()) + "); es wurde nichts geschrieben.");
  }
  // A recovery file left under its temporary name is offered by a window's start as well.
  for (const char* recovery : {kRecoveryFileName, kRecoveryTemporaryName})
    if (DosFileExists(ProgramDir + recovery))
      return Fail(std::string("Eine Wiederherstellungsdatei ") + recovery +
                  " wartet auf Antwort: bitte zuerst velkora-setup im Fenster starten und dort "
                  "entscheiden.");
  loadedTarget = TargetDrive;
  if (call.drive) TargetDrive = *call.drive;
  char letter = TargetLetter();
  if (!letter)
    return Fail("Es ist kein Ziellaufwerk eingestellt (\"" + Cp437ToUtf8(TargetDrive) +
                "\"): bitte zuerst im Fenster über F2 setzen oder --drive A: angeben.");
  for (const char* name : {"VELKORA.EXE", "VELKORA.BIN"})
    if (!DosFileExists(ProgramDir + name))
      return Fail(std::string("FEHLER: ") + name +
                  " fehlt im Katalogordner; es gehört zu den Dateien des Katalogprogramms und "
                  "wird dorthin kopiert. Es wurde nichts geschrieben.");
  std::vector<MissingTool> missing = MissingDisketteTools(letter);
  if (!missing.empty())
    return Fail("Für die Disketten fehlt das Programm " + missing.front().program +
                " (Debian-Paket " + missing.front().package + "; als Verwalter installieren: " +
                "apt-get install " + missing.front().package + "). Es wurde nichts geschrieben.");
  return kBuildComplete;
}

// A signal ends the command as it would have, after its helpers and temporary files are gone.
void EndOnSignal(int signal) {
  CleanUpHostFromSignal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void CatchEndingSignals() {
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  action.sa_handler = EndOnSignal;
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
}

// What a build that did not complete leaves, in one sentence.
std::string WhatIsLeft(const std::string& drive) {
  BuildReached reached = Reached();
  if (!reached.controlFileWritten)
    return "VELKORA.ASS ist unverändert, es wurde keine Diskette beschrieben.";
  if (reached.diskettes == 0)
    return "VELKORA.ASS ist neu geschrieben, es wurde keine Diskette beschrieben.";
  return "VELKORA.ASS ist neu geschrieben, der Diskettensatz im Laufwerk " +
         drive + " ist nicht vollständig.";
}

void PrintTable() {
  std::printf("\n%s\n", Cp437ToUtf8(" (Quelle········Länge) = (Ziel·····Länge) :  Sätze  : "
                                    "gekürzte Bytes = Prozent"_cp).c_str());
  std::printf("%s\n", Cp437ToUtf8(std::string(79, static_cast<char>(205))).c_str());
  for (int n = 1; n <= FileCount; ++n) std::printf("%s\n", Cp437ToUtf8(ComparisonLine(n)).c_str());
  std::fflush(stdout);
}

void PrintSummary(char letter, const std::string& drive) {
  int diskettes = DiskMap.empty() ? 1 : static_cast<unsigned char>(DiskMap.back());
  ProgressLine("Fertig: der Diskettensatz hat " + std::to_string(diskettes) +
               (diskettes == 1 ? " Diskette" : " Disketten") + " im Laufwerk " +
               drive + ".");
  std::string box = DisketteBox(letter);
  if (!box.empty()) ProgressLine("Die Abbilder stehen in " + box + ".");
  std::string image = CdImage(letter);
  if (!image.empty()) ProgressLine("Das CD-Abbild steht in " + image + ".");
}

// The parameter set as the exit after F3 saves it; a build that did not complete saves only a
// set it changed.
bool SaveAfterBuild(bool complete) {
  if (!complete) {
    auto file = DosReadFile(ProgramDir + kParameterFileName);
    if (file && *file == ParameterFileBytes()) return true;
  }
  if (SaveParameters()) return true;
  Fail("Die Parameter konnten nicht in " + Cp437ToUtf8(ProgramDir + kParameterFileName) +
       " gespeichert werden (" + Cp437ToUtf8(DosLastErrorText()) + "); die Datei ist unverändert.");
  return false;
}

// The machine of the run: a display that shows nothing, the folder locked until the end.
struct Machine {
  NullDisplay display;
  Machine() { InstallDisplay(&display); }
  ~Machine() {
    InstallDisplay(nullptr);
    InstallKeySource(nullptr);
    EndBuildProgressView();
    SetBuildNoticeListener({});
    ReleaseFolderLock();
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
};

}  // namespace

bool AsksForBuild(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--build") == 0) return true;
  return false;
}

namespace {

int BuildAndReport(int argc, char** argv) {
  BuildCall call;
  if (!ParseCall(argc, argv, call)) return kBuildWrongCall;
  const PlatformSettings& settings = PlatformIni();
  if (!settings.problems.empty()) std::fputs(settings.problems.c_str(), stderr);
  Currency = "DM";
  CatchFileSizeLimit();
  CatchEndingSignals();
  // A reader that goes away (a pipe into head) must not end the build half way: the writes fail
  // instead, and the end says so.
  std::signal(SIGPIPE, SIG_IGN);
  switch (LockFolder(ProgramDir + kParameterFileName)) {
    case FolderLock::kInUse:
      return Fail("Dieser Katalog ist schon in einem anderen Fenster geöffnet. Bitte dort "
                  "zuerst beenden.");
    case FolderLock::kNotLockable:
      return Fail("Der Katalogordner kann nicht gesperrt werden; ohne Sperre könnte ein Fenster "
                  "gleichzeitig daran arbeiten.");
    case FolderLock::kTaken:
      break;
  }
  Machine machine;
  std::string loadedTarget;
  if (int status = CheckBeforeBuild(call, loadedTarget); status != kBuildComplete) return status;
  const char letter = TargetLetter();
  const std::string drive = Cp437ToUtf8(TargetDrive);

  BuildAnswers::Choices choices;
  choices.printTable = call.printTable;
  // A box of images and a CD take their media themselves; a device's diskettes and a folder's
  // stick are changed by hand.
  const bool diskettes = DisketteGeometryOf(letter).has_value();
  choices.deviceDrive = diskettes ? DisketteBox(letter).empty() : !IsCdDrive(letter);
  choices.terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  BuildAnswers answers(choices, Tell, [letter] { return DiskettesNeeded(letter); });
  InstallKeySource(&answers);
  SetBuildNoticeListener([&answers](const std::string& notice) {
    std::string line = Cp437ToUtf8(notice);
    line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
    answers.NoticeTold(line);
    Tell(line);
  });
  StartBuildProgressView(isatty(STDOUT_FILENO) != 0, drive);
  std::string stopped;
  try {
    RunBuild();
  } catch (const BuildStopped& stop) {
    stopped = stop.what();
  }
  EndBuildProgressView();
  SetBuildNoticeListener({});
  InstallKeySource(nullptr);
  // --drive chooses the drive of this build only; the set keeps its own.
  TargetDrive = loadedTarget;

  const bool complete = answers.Finished() && stopped.empty();
  if (!complete) {
    if (!stopped.empty()) Tell(stopped);
    SaveAfterBuild(false);
    return Fail("Die Einrichtung ist nicht vollständig: " + WhatIsLeft(drive));
  }
  PrintSummary(letter, drive);
  if (!SaveAfterBuild(true)) return kBuildFailed;
  PrintTable();
  if (call.site) {
    std::fflush(stdout);
    std::error_code error;
    std::filesystem::path site = std::filesystem::absolute(*call.site, error).lexically_normal();
    if (site.has_parent_path() && site.filename().empty()) site = site.parent_path();
    if (error || ExportWebSite(kProgramDrive, site.string(), stdout, stderr) != kWebExportWritten)
      return kBuildWebFailed;
  }
  return kBuildComplete;
}

}  // namespace

int RunBuildCommand(int argc, char** argv) {
  int status = BuildAndReport(argc, argv);
  // Progress and table that did not reach standard output make no success.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  if (status == kBuildWrongCall || status == kBuildFailed) return status;
  Tell(std::string(kName) + ": Die Ausgabe kann nicht geschrieben werden; Fortschritt und "
       "Vergleichstabelle fehlen dort. Der Diskettensatz ist vollständig.");
  return kBuildFailed;
}
