#pragma once
// The parameter set: every value the dealer maintains, held as code page 437 text, read once at
// start-up from VA004D17.DAT and written back once at the end of the run.
#include <array>
#include <cstdint>
#include <cstddef>
#include <string>

extern std::string TargetDrive;
extern std::string EditorCommand;
extern std::array<std::string, 21> InstallParams;  // 1 to 20 stored
extern std::array<std::string, 14> LogoLines;      // 1 to 13 stored
extern std::array<std::string, 11> ShipHotkeys;    // 1 to 5 stored
extern std::array<std::string, 11> ShipNames;
extern std::array<std::string, 11> ShipCosts;
extern std::string ForeignOrders;
extern std::string ForeignCost;
extern std::array<std::string, 11> SampleAddress;               // 0 to 5 stored
extern std::array<std::string, 12> PriceTiers;                  // 0 to 11 stored
extern std::array<std::array<std::string, 10>, 11> MediaNames;  // (1 to 10, 0 to 9) stored
extern std::array<std::string, 21> DiskColors;                  // 1 to 20 stored

// Set once at start-up: the program's directory as a DOS path ending in a backslash, and "DM".
extern std::string ProgramDir;
extern std::string Currency;

constexpr int kParameterLines = 190;
inline constexpr const char* kParameterFileName = "VA004D17.DAT";

// Every value is kept whole, with all its bytes, so that a set loaded and saved unchanged is the
// file as it was. A file larger than this is no parameter file and is not loaded: a huge file
// costs neither memory nor time.
constexpr std::uint64_t kMaxParameterFileBytes = std::uint64_t{1} << 20;

void ClearParameters();  // every value empty, as before the first load
// Loads the parameter file. False when the file is there but could not be read whole (no right
// to read it, too many open files, a read error): the set in memory is then not the dealer's,
// and writing it back would destroy the file. A missing file is an empty set, and true.
bool LoadParameters();
// After a failed load: the parameter file's size when it was larger than kMaxParameterFileBytes,
// else 0 (and DosLastErrorText tells the cause).
std::uint64_t OversizedParameterFile();
// Replaces the parameter file; false when it could not (DosLastErrorText says why), and then
// the old file is as it was.
bool SaveParameters();
// The same reading from another file of the parameter file's form (the recovery file).
bool LoadParametersFrom(const std::string& path);
// The parameter set as the parameter file holds it: 190 lines and the end mark.
std::string ParameterFileBytes();

// The value that a line of the parameter file (1 to 190) holds.
std::string& ParameterLine(int line);
