#include "shell/exit_sequence.h"

#include "platform/cp437.h"
#include "shell/parameters.h"
#include "ui/screen.h"

bool ProgramEnded = false;

void ExitSequence() {
  SetColour(7, 0);
  DrawFrame();
  WriteLine("  DANN ERSTMAL TSCHÜSS..."_cp);
  EndLine();
  SaveParameters();
  ProgramEnded = true;
}
