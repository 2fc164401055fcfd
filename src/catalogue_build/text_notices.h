#pragma once
// What the conversion tells of one text it encoded: characters replaced in a UTF-8 text, a text
// read as Latin-1 or Windows-1252, a stray byte, lines joined by a LF alone, lines cut at 80
// columns, records beyond 5000. One line each, code page 437, the text named first.
#include <string>
#include <vector>

#include "catalogue_build/text_encoding.h"

std::vector<std::string> EncodedTextNotices(const std::string& baseName, const EncodedText& text);
