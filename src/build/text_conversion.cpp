#include "build/text_conversion.h"

std::array<std::array<std::string, 3>, kMaxFiles + 1> FileTable;
int FileCount = 0;

void ConvertTextFiles() {}
void ShortenRecord(std::string&) {}
std::string ZeroPad4(int) { return "0000"; }
