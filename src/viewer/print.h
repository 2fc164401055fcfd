#pragma once
// Printing a text of the reader on LPT1:.
#include <string>
#include <vector>

// Prints the title and all lines; shows whether the printer took the text.
void PrintText(const std::string& title, const std::vector<std::string>& lines);
