// Host entry: builds the machine, runs the program, restores the terminal, then runs what the
// program left in the keyboard buffer (the command line VELKORA after a build).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <filesystem>
#include <string>

#include "platform/command/command.h"
#include "platform/dos/dos.h"
#include "platform/text/cp437.h"
#include "platform/media/drive_setup.h"
#include "platform/host/settings.h"
#include "platform/session/terminal_run.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "program/platform_problems.h"
#include "program/exit_sequence.h"
#include "program/build_command.h"
#include "program/program.h"
#include "version.h"

namespace {

void PrintUsage() {
  std::fputs(
      "Aufruf: velkora-setup [--help | --version]\n"
      "        velkora-setup --build [--drive A:|B:] [--print-table] [--html ORDNER]\n"
      "\n"
      "Das Einrichtungsprogramm des VELKORA-Diskettenkatalogs. Im Katalogordner des\n"
      "H\u00e4ndlers starten: dieser Ordner ist das Laufwerk C:, dort liegen die\n"
      "Parameterdatei VA004D17.DAT, die Texte *.TXT und die Men\u00fcquelle VELKORA.MEN.\n"
      "Laufwerke, Drucker und Katalogprogramm stehen in platform.ini in diesem Ordner.\n"
      "Ohne --build werden andere Argumente nicht ausgewertet.\n"
      "\n"
      "  -h, --help     diesen Aufruf zeigen\n"
      "      --version  die Version zeigen\n"
      "      --build    die Einrichtung (F3) ohne Bildschirm: Texte umformen,\n"
      "                 VELKORA.ASS schreiben, Diskettensatz anlegen, Parameter\n"
      "                 speichern; die Vergleichstabelle auf die Standardausgabe\n"
      "      --drive A: Ziellaufwerk dieser Einrichtung (Vorgabe: das aus F2)\n"
      "      --print-table  die Vergleichstabelle auch auf LPT1:\n"
      "      --html ORDNER  danach den Katalog als Website in ORDNER schreiben\n"
      "\n"
      "Endestatus: 0 normales Ende; 1 Fehler beim Start (Ordner, Terminal, Katalog\n"
      "schon in einem anderen Fenster ge\u00f6ffnet, Ausgabe nicht schreibbar) oder ohne\n"
      "Speichern beendet, nachdem das Speichern fehlschlug; 128+n durch Signal n\n"
      "beendet; nach dem Start des Katalogprogramms dessen Endestatus.\n"
      "Mit --build: 0 Diskettensatz vollst\u00e4ndig; 1 Einrichtung fehlgeschlagen oder\n"
      "nicht begonnen (die Meldung sagt, was bleibt) oder Ausgabe nicht schreibbar;\n"
      "2 falscher Aufruf; 3 Satz vollst\u00e4ndig, aber die Website (--html) nicht\n"
      "geschrieben.\n"
      "Mehr: man velkora-setup\n",
      stdout);
}

// The keys left in the type-ahead buffer, as the command line the command processor would read.
std::string BufferedCommandLine() {
  std::string line;
  for (const Key& key : TakeTypeAhead()) {
    if (key.character == keys::kEnter.character) return line;
    if (key.character != 0) line += static_cast<char>(key.character);
  }
  return "";  // a line without Enter is never run
}

// The alternate screen is gone after the end; the rows the program wrote last (the farewell) stay
// in the terminal as they would have on the PC's screen.
void PrintLastScreen() {
  const VideoMemory& video = Video();
  int lastRow = std::min(video.cursorRow - 1, kScreenRows);
  std::string text;
  for (int row = 1; row <= lastRow; ++row) {
    std::string line = Cp437ToUtf8(ReadScreenText(row, 1, kScreenColumns));
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

namespace {

int Main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage();
      return EndAfterPrinting("velkora-setup", 1);
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("velkora-setup %s\n", VELKORA_VERSION);
      return EndAfterPrinting("velkora-setup", 1);
    }
  }

  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) {
    std::fputs("velkora-setup: Der aktuelle Ordner kann nicht bestimmt werden.\n", stderr);
    return 1;
  }
  ProgramFolder() = folder;
  PlatformIni() = LoadPlatformSettings(folder);
  SetUpDrives(folder, PlatformIni());
  ProgramDir = std::string{kProgramDrive, ':', '\\'};
  if (AsksForBuild(argc, argv)) return RunBuildCommand(argc, argv);

  int status = RunOnTerminal("velkora-setup", [] {
    ShowPlatformProblems(PlatformIni().problems, PlatformIni().problemsLeftOut);
    RunProgram();
    return true;
  });
  if (status == 0 && ProgramEnded) PrintLastScreen();

  if (status == 0) {
    std::string command = BufferedCommandLine();
    if (!command.empty()) {
      SetShellOutputToTerminal(true);
      status = RunShell(command);
    }
  }
  return status == 0 ? ProgramExitStatus : status;
}

}  // namespace

// Memory running out before the terminal is taken or after it is given back ends with the
// program's own words and status 1, not the runtime's English and an abort; inside the terminal
// run the terminal is restored first (RunOnTerminal).
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("velkora-setup: Abbruch: zu wenig Arbeitsspeicher.\n", stderr);
    return 1;
  }
}
