#pragma once
// The table of source and KAT sizes, on the screen or the printer, or skipped.
#include <string>

void ShowComparisonTable();
// The table line of FileTable row n, sizes measured from the files now.
std::string ComparisonLine(int n);
