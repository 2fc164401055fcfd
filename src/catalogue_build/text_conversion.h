#pragma once
// The conversion of the dealer's *.TXT files into KAT files.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_build/text_encoding.h"

constexpr int kMaxFiles = 300;

// Rows 1 to FileCount: source base name as listed, three-digit file number, record count as
// text with one leading blank.
extern std::array<std::array<std::string, 3>, kMaxFiles + 1> FileTable;
extern int FileCount;
// FileTable and FileCount as at the program's start.
void ResetConversionTables();

// Lists *.TXT into VELKORA.DIR and converts the listed files into 001.KAT, 002.KAT, ...; at the
// end, the texts left out (and why), the UTF-8 texts with replaced characters and the texts
// beyond 300 are shown until RETURN. Returns true when every KAT file was written completely. On
// false (the listing could not be made, a KAT file could not be written, or there were texts
// and none could be taken) it has already said so and waited for RETURN; the build must not go
// on to make diskettes.
bool ConvertTextFiles();
std::string ZeroPad4(int number);

// The file name that a line of the DIR listing names: the characters before its first blank,
// for lines that begin with a character above 32; nothing for headings, summaries, empty lines.
std::optional<std::string> ListedName(std::string_view line);

// The names of the file lines of the DIR listing at path, in its order. False when the listing is
// not whole: a DIR listing ends with its summary (the count of files and their bytes, then the
// free bytes), whose count is that of its file lines, or says "File not found" when there is no
// file. A short or empty file, or a message of the command processor instead, is no listing.
bool ReadListing(const std::string& path, std::vector<std::string>& names);
