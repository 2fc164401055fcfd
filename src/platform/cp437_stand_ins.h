#pragma once
// UTF-8 text turned into code page 437 for storing, as the conversion does with a text written on
// Linux. A character code page 437 lacks, or holds only among the control bytes 1 to 31 (§, ¶,
// the arrows, the bullet), which a stored text cannot keep, becomes its usual stand-in (“ ” „ to
// ", – — to -, € to EUR, a non-breaking space to a blank, č to c ...) or '?'.
#include <cstddef>
#include <string>
#include <string_view>

// Appends the code page 437 form of utf8 to out, read by ReadUtf8, until out has grown by
// maxBytes bytes (a stand-in that would reach beyond is cut there). A broken sequence becomes '?'.
// Every character gives at least one byte. Returns how many characters were not taken as
// themselves (stand-ins and '?') in what was appended. Control characters 0 to 31 stay as they
// are.
std::size_t AppendUtf8AsCp437(std::string& out, std::string_view utf8,
                              std::size_t maxBytes = std::string::npos);
