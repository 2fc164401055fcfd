#pragma once
// The help page of the text reader, as the control file holds it.
#include <string>
#include <vector>

void ShowReaderHelp(const std::vector<std::string>& helpLines);
