#pragma once
// The mistakes found in platform.ini, shown once at start inside the program.
#include <string_view>

// Shows the lines (UTF-8, one mistake each) on a frame of their own and waits for a key; nothing
// when there are none. The defaults hold for every line named. leftOut mistakes more are only
// counted.
void ShowPlatformProblems(std::string_view problems, std::size_t leftOut = 0);
