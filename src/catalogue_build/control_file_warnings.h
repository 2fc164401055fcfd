#pragma once
// What the dealer must know about the control file just written (menus dropped, links that lead
// nowhere), one screen line each, gathered while its sections are made and shown by the build
// afterwards. A room of its own, so that the sections need not include the control file's writer.
#include <string>
#include <vector>

extern std::vector<std::string> ControlFileWarnings;
// None, as at the program's start.
void ResetControlFileWarnings();
// Adds a warning (a line, and a second one that goes on with it) unless the same text is there
// already; the build's report gets it as one notice.
void AddControlFileWarning(std::string line, std::string more = {});
