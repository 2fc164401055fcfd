#pragma once
// Printing a text of the reader on LPT1:.
#include <string>

#include "viewer/kat_text.h"

// Prints the title and the lines (at most kKatMostRecords); shows whether the printer took the
// text.
void PrintText(const std::string& title, KatText& text);
