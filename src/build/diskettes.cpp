/*
 * These four functions return at once, so their order of calls is free.
 */
#include "build/diskettes.h"

void CreateDiskettes() {}
void AskForDiskette() {}
void LabelDiskette() {}
void CopyToDiskette(const std::string&) {}
