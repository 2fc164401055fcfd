#pragma once
// The bytes of a KAT file holding the given lines (code page 437), as a build stores them; for
// tests that put a text of their own into a built catalogue.
#include <string>
#include <vector>

std::string KatBytesOf(const std::vector<std::string>& lines);
