#pragma once
// The catalogue diskettes: labels, copies and the disk map on the first diskette.
#include <string>

void CreateDiskettes();
void AskForDiskette();
void LabelDiskette();
void CopyToDiskette(const std::string& name);
