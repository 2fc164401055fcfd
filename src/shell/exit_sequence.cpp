/*
 * Draws the farewell, then saves the parameters, calls RecoverySaved and ends the run by setting
 * ProgramEnded.
 */
#include "shell/exit_sequence.h"

#include "platform/cp437.h"
#include "shell/parameters.h"
#include "shell/recovery_file.h"
#include "ui/screen.h"

bool ProgramEnded = false;
int ProgramExitStatus = 0;

void ExitSequence() {
  SetColour(7, 0);
  DrawFrame();
  WriteLine("  DANN ERSTMAL TSCHÜSS..."_cp);
  EndLine();
  SaveParameters();
  RecoverySaved();
  ProgramEnded = true;
}
