#pragma once
// What the conversion has to tell the dealer when it ends: the texts it left out and why, the
// texts it read as UTF-8 with the characters it had to replace, the texts beyond 300. They are
// gathered while it runs and shown in one block, a page at a time, each page until RETURN.
#include <string>
#include <vector>

// A cleared screen with headline on row 2, the notices (one row each, code page 437) from row 4
// on, then the footer lines and "Weiter mit RETURN..."; waits for RETURN after each page.
void ShowNoticePages(const std::string& headline, const std::vector<std::string>& notices,
                     const std::vector<std::string>& footer);
