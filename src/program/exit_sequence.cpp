/*
 * Saves the parameter set and ends the run, or lets the dealer go back to the menu. ExitSequence
 * loops until a save succeeds or the dealer decides otherwise; AskAfterFailedSave supplies that
 * decision. The outcome leaves through two globals: ProgramEnded, which stops the main menu's
 * loop, and ProgramExitStatus.
 */
#include "program/exit_sequence.h"

#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "parameter_set/parameters.h"
#include "parameter_set/recovery_file.h"
#include "ui/screen.h"

bool ProgramEnded = false;
int ProgramExitStatus = 0;

void ResetExitSequence() {
  ProgramEnded = false;
  ProgramExitStatus = 0;
}

namespace {

enum class AfterFailure { kTryAgain, kLeave, kMainMenu };

// A save that failed is never passed over: the dealer reads which file and why, and chooses.
AfterFailure AskAfterFailedSave(const std::string& cause) {
  // Keys typed before the message appeared must not answer it.
  KeyWaiting();
  TakeTypeAhead();
  Beep();
  for (;;) {
    SetColour(15, 4);
    DrawFrame();
    WriteLine("  FEHLER: Die Parameter konnten nicht in " + ProgramDir + kParameterFileName +
              " gespeichert werden!");
    WriteLine("  Ursache: " + cause);
    EndLine();
    WriteLine("  Die Datei " + ProgramDir + kParameterFileName + " ist unverändert."_cp);
    EndLine();
    WriteLine("  W   = noch einmal versuchen"_cp);
    WriteLine("  O   = ohne Speichern beenden"_cp);
    WriteLine("  ESC = zurück zum Hauptmenü"_cp);
    EndLine();
    WriteLine("  Ihre Wahl ? (W/O/ESC)"_cp);
    WaitKey("WwOo\x1b");
    if (AnswerKey == "W") return AfterFailure::kTryAgain;
    if (AnswerKey == "\x1b") return AfterFailure::kMainMenu;
    EndLine();
    WriteLine("  Wirklich ohne Speichern beenden ? Alle Änderungen gehen verloren ! (J/N)"_cp);
    WaitKey("JNjn");
    // After N the loop draws the whole message again and offers all three choices anew.
    if (AnswerKey == "J") return AfterFailure::kLeave;
  }
}

// Two bytes per key, character first: character 65 with scan 30 becomes the bytes 65, 30.
std::string KeyPairs(const std::vector<Key>& keys) {
  std::string pairs;
  for (const Key& key : keys) {
    pairs += static_cast<char>(key.character);
    pairs += static_cast<char>(key.scan);
  }
  return pairs;
}

}  // namespace

void ExitSequence() {
  // What a build left in the keyboard buffer is for the command processor after the end.
  const std::vector<Key> forHost = TakeTypeAhead();
  for (;;) {
    SetColour(7, 0);
    DrawFrame();
    if (SaveParameters()) {
      // Reached only after a successful save; a failed one leaves the recovery state untouched
      // here.
      RecoverySaved();
      WriteLine("  DANN ERSTMAL TSCHÜSS..."_cp);
      EndLine();
      break;
    }
    AfterFailure choice = AskAfterFailedSave(DosLastErrorText());
    // ProgramEnded stays false, so the main menu goes on and the exit can be asked for again.
    if (choice == AfterFailure::kMainMenu) return;
    if (choice == AfterFailure::kLeave) {
      SetColour(7, 0);
      DrawFrame();
      WriteLine("  Die Parameter wurden nicht gespeichert."_cp);
      EndLine();
      ProgramExitStatus = 1;
      break;
    }
  }
  // Both ways of ending come here, after the last question, so the keys held back since the start
  // cannot answer it.
  StuffKeyboard(KeyPairs(forHost));
  ProgramEnded = true;
}
