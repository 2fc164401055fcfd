#pragma once
// The table of source and KAT sizes, on the screen or the printer, or skipped.
void ShowComparisonTable();
