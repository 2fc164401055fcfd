#pragma once
#include <filesystem>

// Puts every global of the system back to its state at program start.
void ResetSystemForTests();
// As the program starts in folder: a clear screen and type-ahead, the globals reset, the folder
// as drive C: with the default platform settings, DM as currency.
void StartSystemIn(const std::filesystem::path& folder);
