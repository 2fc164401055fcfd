#pragma once
// The conversion of the dealer's *.TXT files into KAT files, and the run-length shortening.
#include <array>
#include <string>

constexpr int kMaxFiles = 300;
constexpr int kMaxRecords = 5000;

// Rows 1 to FileCount: source base name as listed, three-digit file number, record count as
// text with one leading blank.
extern std::array<std::array<std::string, 3>, kMaxFiles + 1> FileTable;
extern int FileCount;

void ConvertTextFiles();
void ShortenRecord(std::string& text);
std::string ZeroPad4(int number);
