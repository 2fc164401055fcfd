#include "parameter_set/recovery_file.h"

#include <string>

#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/session/recovery.h"
#include "parameter_set/parameters.h"
#include "ui/screen.h"

namespace {

std::string savedBytes;      // the parameter set as the parameter file holds it
bool recoveryTaken = false;  // the values of a recovery file are in memory, not yet saved

std::string RecoveryPath() {
  return ProgramDir + kRecoveryFileName;
}

bool AskToTakeOver() {
  SetColour(15, 4);
  DrawFrame();
  WriteLine("  Das Programm wurde beim letzten Mal beendet, ohne die Parameter zu sichern"_cp);
  WriteLine("  (Fenster geschlossen oder Programm abgebrochen)."_cp);
  EndLine();
  WriteLine("  Die ungesicherten Parameter stehen in der Datei " + std::string(kRecoveryFileName) +
            ".");
  EndLine();
  WriteLine("  J = übernehmen,  N = verwerfen und die Datei löschen"_cp);
  EndLine();
  WriteLine("  Sollen die ungesicherten Parameter übernommen werden ? (J/N)"_cp);
  WaitKey("JNjn");
  return AnswerKey == "J";
}

}  // namespace

void StartRecovery() {
  savedBytes = ParameterFileBytes();
  recoveryTaken = false;
  SetRecoveryFile(RecoveryPath(), ProgramDir + kParameterFileName);
  // What a run killed while it wrote the recovery file left behind.
  if (DosFileExists(ProgramDir + kRecoveryTemporaryName))
    DosDeleteFile(ProgramDir + kRecoveryTemporaryName);
  // Only a recovery file that can be read is offered: the set is cleared before it is loaded.
  DosTextReader readable;
  if (!readable.Open(RecoveryPath())) return;
  readable.Close();
  if (AskToTakeOver()) {
    // The file stays until the set is saved: a run ended again by a signal still has it.
    ClearParameters();
    LoadParametersFrom(RecoveryPath());
    recoveryTaken = true;
  } else {
    DosDeleteFile(RecoveryPath());
  }
}

void KeepRecoveryCurrent() {
  std::string bytes = ParameterFileBytes();
  if (bytes != savedBytes) {
    PrepareRecovery(bytes);
  } else if (recoveryTaken) {
    PrepareRecoveryRemoval();  // edited back to the file's values: the recovery file is stale
  } else {
    ForgetRecovery();
  }
}

void RecoverySaved() {
  savedBytes = ParameterFileBytes();
  if (DosFileExists(RecoveryPath())) DosDeleteFile(RecoveryPath());
  recoveryTaken = false;
  ForgetRecovery();
}

void KeepRecoveryAfterError() {
  WriteRecoveryFromSignal();
}

void StopRecovery() {
  ForgetRecovery();
}
