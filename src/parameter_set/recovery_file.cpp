#include "parameter_set/recovery_file.h"

#include <string>

#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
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

// Whether the file holds a whole parameter set (190 values and the end mark) that can be read.
bool HoldsWholeSet(const std::string& path) {
  DosTextReader reader;
  if (!reader.Open(path)) return false;
  std::string line;
  for (int i = 1; i <= kParameterLines; ++i)
    if (!reader.ReadLine(line, kMaxParameterFileBytes)) return false;
  return reader.ReadLine(line) && line == "***ENDE***" && !reader.ReadFailed();
}

// The newer of two files by their modification time on the drive (the first when unknown).
bool Newer(const std::string& first, const std::string& second) {
  std::int64_t times[2] = {0, 0};
  Drive* drive = ProgramDir.empty() ? nullptr : DriveFor(ProgramDir[0]);
  if (!drive) return true;
  for (const DirEntry& entry : drive->List("")) {
    if (entry.name == first) times[0] = entry.modifiedUnix;
    if (entry.name == second) times[1] = entry.modifiedUnix;
  }
  return times[0] >= times[1];
}

}  // namespace

void StartRecovery() {
  savedBytes = ParameterFileBytes();
  recoveryTaken = false;
  SetRecoveryFile(RecoveryPath(), ProgramDir + kParameterFileName);
  // What a run ended while it wrote the recovery file left behind: a whole set (ended between
  // the write and the rename) is offered like the recovery file, in its place when it is the
  // newer one; a part of one is removed.
  const std::string temporary = ProgramDir + kRecoveryTemporaryName;
  if (DosFileExists(temporary)) {
    if (HoldsWholeSet(temporary) &&
        (!HoldsWholeSet(RecoveryPath()) || Newer(kRecoveryTemporaryName, kRecoveryFileName))) {
      if (auto bytes = DosReadFile(temporary)) DosReplaceFile(RecoveryPath(), *bytes);
    }
    DosDeleteFile(temporary);
  }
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
