// velkora-view: the catalogue viewer's host entry. Builds the machine as velkora-setup does
// (the program folder as C:, the drives of platform.ini), then shows the catalogue of one drive.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/media/drive_setup.h"
#include "platform/host/settings.h"
#include "platform/session/terminal_run.h"
#include "parameter_set/parameters.h"
#include "version.h"
#include "viewer/viewer.h"
#include "web/web_export.h"

namespace {

namespace fs = std::filesystem;

// The usage goes to the error output when the call was wrong, so that nothing reads it as a result.
void PrintUsage(std::FILE* out = stdout) {
  std::fputs(
      "Aufruf: velkora-view [--help | --version] [--html ZIEL] [LAUFWERK: | ORDNER]\n"
      "\n"
      "Der Katalogbetrachter des VELKORA-Diskettenkatalogs: zeigt einen erstellten\n"
      "Katalog (VELKORA.ASS und die KAT-Dateien), wie der Kunde ihn sieht.\n"
      "  LAUFWERK:  ein Laufwerk aus platform.ini im aktuellen Ordner, z. B. A: f\u00fcr\n"
      "             die erste Diskette eines Satzes (Vorgabe C:, der aktuelle Ordner)\n"
      "  ORDNER     ein Katalogordner, als Laufwerk C: benutzt\n"
      "  --html ZIEL  schreibt den Katalog als Website (index.html) in den Ordner ZIEL\n"
      "             und endet; ein vorhandener Ordner wird nur als Ganzes ersetzt\n"
      "\n"
      "  -h, --help     diesen Aufruf zeigen\n"
      "      --version  die Version zeigen\n"
      "\n"
      "Endestatus: 0 normales Ende; 1 Katalog nicht lesbar, kein Terminal oder Ausgabe\n"
      "nicht schreibbar; 2 falscher Aufruf, unbekanntes Laufwerk oder kein Ordner;\n"
      "3 Website nicht schreibbar; 130 abgebrochen.\n"
      "Mehr: man velkora-view\n",
      out);
}

bool IsDriveArgument(const std::string& argument) {
  return argument.size() == 2 && argument[1] == ':' &&
         ((argument[0] >= 'A' && argument[0] <= 'Z') || (argument[0] >= 'a' && argument[0] <= 'z'));
}

void StopExport(int) {
  WebExportStop = 1;
}

// The mistakes of platform.ini on standard error, after the run.
void TellPlatformProblems() {
  const PlatformSettings& settings = PlatformIni();
  std::fputs(settings.problems.c_str(), stderr);
  if (settings.problemsLeftOut > 0)
    std::fprintf(stderr, "platform.ini: und %zu weitere Fehler\n", settings.problemsLeftOut);
}

}  // namespace

namespace {

int Main(int argc, char** argv) {
  std::string where;
  std::optional<std::string> site;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--html") {
      if (site || i + 1 >= argc) {
        PrintUsage(stderr);
        return 2;
      }
      site = argv[++i];
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      PrintUsage();
      return EndAfterPrinting("velkora-view", 1);
    }
    if (argument == "--version") {
      std::printf("velkora-view %s\n", VELKORA_VERSION);
      return EndAfterPrinting("velkora-view", 1);
    }
    if (!where.empty() || argument.starts_with("-")) {
      PrintUsage(stderr);
      return 2;
    }
    where = argument;
  }

  std::error_code error;
  if (site && site->empty()) {
    std::fputs("velkora-view: --html braucht einen Zielordner.\n", stderr);
    return 2;
  }
  // The folder as messages name it: "web/." and "web/" are the folder web.
  fs::path siteFolder = site ? fs::absolute(*site, error).lexically_normal() : fs::path();
  if (siteFolder.has_parent_path() && siteFolder.filename().empty())
    siteFolder = siteFolder.parent_path();
  fs::path folder = fs::current_path(error);
  char drive = kProgramDrive;
  if (IsDriveArgument(where)) {
    drive = static_cast<char>(where[0] & ~0x20);
  } else if (!where.empty()) {
    folder = fs::absolute(where, error);
    if (error || !fs::is_directory(folder, error)) {
      std::fprintf(stderr, "velkora-view: %s ist kein Ordner\n", where.c_str());
      return 2;
    }
  }
  if (error) {
    std::fputs("velkora-view: Der aktuelle Ordner kann nicht bestimmt werden.\n", stderr);
    return 1;
  }
  ProgramFolder() = folder;
  // The settings are those of the folder the viewer is started in, never those of a folder it
  // is given to show: that may be a customer's stick, whose platform.ini would otherwise name
  // the print command (any program) or a printer file (~/.bashrc) for F4.
  fs::path here = fs::current_path(error);
  PlatformIni() = error ? ParsePlatformSettings("", folder) : LoadPlatformSettings(here);
  SetUpDrives(folder, PlatformIni());
  ProgramDir = std::string{kProgramDrive, ':', '\\'};
  if (!DosDriveMounted(drive)) {
    std::fprintf(stderr, "velkora-view: Laufwerk %c: ist nicht eingerichtet (platform.ini)\n",
                 drive);
    return 2;
  }
  SelectDrive(std::string(1, drive) + ":");

  if (site) {
    TellPlatformProblems();
    // A signal stops the export at the next file; the half-written site is removed.
    struct sigaction action {};
    action.sa_handler = StopExport;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    return ExportWebSite(drive, siteFolder.string(), stdout, stderr);
  }

  int status = RunOnTerminal("velkora-view", [drive] { return RunViewer(drive); });
  TellPlatformProblems();
  return status;
}

}  // namespace

// Memory running out before the terminal is taken or after it is given back ends with the
// program's own words and status 1, not the runtime's English and an abort; inside the terminal
// run the terminal is restored first (RunOnTerminal).
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("velkora-view: Abbruch: zu wenig Arbeitsspeicher.\n", stderr);
    return 1;
  }
}
