#include "editors/instructions.h"

void ShowInstructions() {}
