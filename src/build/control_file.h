#pragma once
// The control file VELKORA.ASS: backup, framing and the sections made from the parameter set.
#include <string>
#include <string_view>

// The installation directory name: first 8 characters, trimmed, in capitals (record 21).
extern std::string LabelPrefix;

// Writes VELKORA.ASS anew; returns false when it could not be written completely.
bool WriteControlFile();
// Two bytes: whole units, then hundredths, of an amount text such as " 1.50".
std::string AmountBytes(std::string_view amount);
