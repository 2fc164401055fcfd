/*
 * ShowComparisonTable returns at once, with no output and no wait for a key.
 */
#include "build/comparison_table.h"

void ShowComparisonTable() {}
