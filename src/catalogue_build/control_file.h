#pragma once
// The control file VELKORA.ASS: backup and the sections made from the parameter set.
// The whole file is made in memory, section by section, and written in one piece at the end,
// so that a write that fails can be told apart from one that succeeded.
#include <array>
#include <string>
#include <string_view>

#include "catalogue_build/control_file_warnings.h"
#include "catalogue_format/record_format.h"

// The installation directory name: first 8 characters, trimmed, in capitals (record 21).
extern std::string LabelPrefix;

// Working data of a build: the prices of the listed media by tier, and the order-form address
// lines (0, 2 and 4 filled; 1 and 3 stay empty).
extern std::array<std::array<float, 10>, 11> MediaPrices;
extern std::array<std::string, 11> OrderAddressLines;
// LabelPrefix, MediaPrices and OrderAddressLines as at the program's start.
void ResetControlFileTables();

// Backs the previous VELKORA.ASS up to VELKORA.BAK and writes VELKORA.ASS anew, each file
// replaced whole or not at all; returns false when either could not be written (after a message
// on the screen that names the file and the cause). The build stops before VELKORA.ASS is
// touched when the backup fails.
bool WriteControlFile();
