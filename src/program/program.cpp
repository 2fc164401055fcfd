#include "program/program.h"

#include <array>

#include "catalogue_build/build_driver.h"
#include "editors/disk_colours.h"
#include "editors/installation.h"
#include "editors/instructions.h"
#include "editors/media_menu.h"
#include "editors/payment_types.h"
#include "editors/sample_address.h"
#include "editors/settings_screen.h"
#include "editors/title_logo.h"
#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/session/run_guard.h"
#include "platform/text/error_texts.h"
#include "program/exit_sequence.h"
#include "editors/menu_editor.h"
#include "parameter_set/parameters.h"
#include "parameter_set/recovery_file.h"
#include "ui/screen.h"

namespace {

// F3: a build that ends with the catalogue program asked for ends the run.
void BuildFromMenu() {
  if (RunBuild() == AfterBuild::kEndRun) ExitSequence();
}

struct MenuAction {
  int scan;  // 0 for ESC
  void (*run)();
};

// The main menu's dispatch table, in the order keys are compared.
constexpr std::array<MenuAction, 11> kDispatch{{
    {0, ExitSequence},
    {keys::kF1, ShowInstructions},
    {keys::kF2, EditSettings},
    {keys::kF3, BuildFromMenu},
    {keys::kF4, EditInstallation},
    {keys::kF5, EditTitleLogo},
    {keys::kF6, RunMenuEditor},
    {keys::kF7, EditPaymentTypes},
    {keys::kF8, EditSampleAddress},
    {keys::kF9, EditMediaMenu},
    {keys::kF10, EditDiskColours},
}};

void ShowIntroduction() {
  SetColour(1, 3);
  DrawFrame();
  Locate(5, 1);
  WriteLine("  Dieses Programm stellt Ihnen eine Reihe von Menüpunkten zur Verfügung,"_cp);
  WriteLine("  mit denen Sie alle Parameter editieren und die Erstellung Ihrer Velkora-"_cp);
  WriteLine("  Disketten vornehmen können."_cp);
  EndLine();
  WriteLine("  Zum Erstellen der Velkora-Disketten werden Ihre ASCII-Info- und Angebots-"_cp);
  WriteLine("  dateien (Je max. 5000 Sätze) zu Binärdateien convertiert und dabei verkürzt."_cp);
  WriteLine("  Ausserdem wird die Steuerdatei [VELKORA.ASS] aus den Parameter erzeugt."_cp);
  EndLine();
  EndLine();
  WriteLine("  ACHTUNG: Es werden die DOS-Befehle (DIR, LABEL, COPY) benutzt."_cp);
  EndLine();
  EndLine();
  WriteLine("  (c) 2026 Nordwind Software, Inh. Hanna Petersen"_cp);
  WriteLine("                       Holtenauer Straße 118, 24105 Kiel"_cp);
  WriteLine("                       Tel. 0431 / 55 87 30   Fax 0431 / 55 87 31"_cp);
  EndLine();
  EndLine();
  WriteLine("  VELKORA-SYSTEM Version 1.7a einrichten ? (J/N)"_cp);
}

// A second window on the same catalogue: it ends at once and writes nothing.
void ShowFolderInUse() {
  SetColour(7, 0);
  DrawFrame();
  WriteLine("  Dieser Katalog ist schon in einem anderen Fenster geöffnet."_cp);
  WriteLine("  Bitte dort weiterarbeiten oder das Programm dort zuerst beenden."_cp);
  EndLine();
  ProgramEnded = true;
  ProgramExitStatus = 1;
}

// A folder that cannot be locked for another cause than a second window (a network share
// without locks): the dealer is told and chooses to go on without the lock or to leave.
bool GoOnUnlocked() {
  SetColour(7, 0);
  DrawFrame();
  WriteLine("  Der Katalogordner kann nicht gesperrt werden."_cp);
  WriteLine("  Ursache: "_cp + DosErrorText(FolderLockCause()) + "."_cp);
  WriteLine("  Ohne Sperre merkt ein zweites Fenster nicht, dass hier schon gearbeitet wird."_cp);
  EndLine();
  WriteLine("  Trotzdem ohne Sperre weiterarbeiten ? (J/N)"_cp);
  WaitKey("JNjn");
  if (AnswerKey != "N") return true;
  ProgramEnded = true;
  ProgramExitStatus = 1;
  return false;
}

// A parameter file that is there but cannot be read: the run ends before anything could write
// an incomplete set over it.
void ShowParameterFileUnreadable() {
  const std::string cause = DosLastErrorText();
  SetColour(15, 4);
  DrawFrame();
  Beep();
  if (std::uint64_t size = OversizedParameterFile(); size > 0) {
    WriteLine("  FEHLER: " + ProgramDir + kParameterFileName + " ist keine Parameterdatei:");
    WriteLine("  Sie hat " + std::to_string(size) + " Bytes, eine Parameterdatei höchstens "_cp +
              std::to_string(kMaxParameterFileBytes) + " (1 MiB).");
  } else {
    WriteLine("  FEHLER: " + ProgramDir + kParameterFileName + " kann nicht gelesen werden.");
    if (!cause.empty()) WriteLine("  Ursache: " + cause);
  }
  EndLine();
  WriteLine("  Damit die gespeicherten Parameter nicht verloren gehen, endet das Programm,"_cp);
  WriteLine("  ohne etwas zu schreiben. Bitte die Datei prüfen und neu starten."_cp);
  EndLine();
  WriteLine("  Weiter mit RETURN...");
  WaitKey("\r");
  ProgramEnded = true;
  ProgramExitStatus = 1;
}

// Until the run ends, in whatever way: the folder stays locked and the recovery file ready.
struct RunGuard {
  RunGuard() = default;
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
  ~RunGuard() {
    SetKeyWaitHook(nullptr);
    StopRecovery();
    ReleaseFolderLock();
  }
};

void RunOnLockedFolder() {
  if (!LoadParameters()) {
    ShowParameterFileUnreadable();
    return;
  }
  StartRecovery();
  SetKeyWaitHook(KeepRecoveryCurrent);
  ShowIntroduction();
  WaitKey("JNjn");
  if (AnswerKey == "N") {
    ExitSequence();  // when the save failed, the dealer may go on in the main menu
  } else if (!TargetDrive.empty() && TargetDrive[0] == '@') {
    // A parameter set that was never set up: open the instructions at once.
    TargetDrive = "A:";
    StuffKeyboard(ExtendedKeyText(keys::kF1));
  }
  MainMenu();
}

}  // namespace

void RunProgram() {
  ProgramEnded = false;
  ProgramExitStatus = 0;
  Currency = "DM";
  CatchFileSizeLimit();
  const FolderLock lock = LockFolder(ProgramDir + kParameterFileName);
  if (lock == FolderLock::kInUse) {
    ShowFolderInUse();
    return;
  }
  if (lock == FolderLock::kNotLockable && FolderLockCause() != 0 && !GoOnUnlocked()) {
    return;
  }
  RunGuard guard;
  try {
    RunOnLockedFolder();
  } catch (const ScriptEnded&) {
    throw;  // the end of a test's keys
  } catch (...) {
    // A run cut off by an error (the terminal gone without a hang-up signal, memory used up)
    // keeps its unsaved set as a closed window does.
    KeepRecoveryAfterError();
    throw;
  }
}

void MainMenu() {
  while (!ProgramEnded) {
    SetColour(11, 1);
    DrawFrame();
    static const std::array<std::string, 10> kItems = {
        "(F 1) = Anleitung"_cp,
        "(F 2) = Einstellungen"_cp,
        "(F 3) = Einrichtung starten"_cp,
        "(F 4) = editiere Initialisierung"_cp,
        "(F 5) = editiere Titel-Logo"_cp,
        "(F 6) = VELKORA.MEN -Rubriken-/Dateienmenü /Editor: "_cp,
        "(F 7) = editiere Zahlungsarten-Menü"_cp,
        "(F 8) = editiere Muster-Kundenadresse"_cp,
        "(F 9) = editiere Datenträger-Menü mit Staffelpreisen"_cp,
        "(F10) = editiere Datenträger-Farben-Menü"_cp,
    };
    for (std::size_t i = 0; i < kItems.size(); ++i) {
      NextZone();
      WriteLine(i == 5 ? kItems[i] + EditorCommand : kItems[i]);
    }
    EndLine();
    NextZone();
    WriteLine("(ESC) = A B B R U C H"_cp);
    EndLine();
    WriteLine("  Für die Funktionen F3 und F6 bitte erst Einstellungen über F2 setzen."_cp);
    EndLine();
    WriteLine("  ACHTUNG: Geänderte Parameter werden für das Programm VELKORA.EXE erst"_cp);
    WriteLine("           aktiv, wenn über F3 eine neue Eingerichtung erfolgte."_cp);

    WaitKey("");
    for (const MenuAction& action : kDispatch) {
      bool match = action.scan == 0 ? KeyResult == KeyText(keys::kEscape)
                                    : KeyResult == ExtendedKeyText(action.scan);
      if (match) {
        action.run();
        break;
      }
    }
  }
}
