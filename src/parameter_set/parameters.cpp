#include "parameter_set/parameters.h"

#include <string>

#include "platform/dos/dos.h"
#include "ui/screen.h"

std::string TargetDrive;
std::string EditorCommand;
std::array<std::string, 21> InstallParams;
std::array<std::string, 14> LogoLines;
std::array<std::string, 11> ShipHotkeys;
std::array<std::string, 11> ShipNames;
std::array<std::string, 11> ShipCosts;
std::string ForeignOrders;
std::string ForeignCost;
std::array<std::string, 11> SampleAddress;
std::array<std::string, 12> PriceTiers;
std::array<std::array<std::string, 10>, 11> MediaNames;
std::array<std::string, 21> DiskColors;

std::string ProgramDir;
std::string Currency;

void ClearParameters() {
  TargetDrive.clear();
  EditorCommand.clear();
  InstallParams.fill({});
  LogoLines.fill({});
  ShipHotkeys.fill({});
  ShipNames.fill({});
  ShipCosts.fill({});
  ForeignOrders.clear();
  ForeignCost.clear();
  SampleAddress.fill({});
  PriceTiers.fill({});
  for (auto& row : MediaNames) row.fill({});
  DiskColors.fill({});
}

std::string& ParameterLine(int line) {
  if (line == 1) return TargetDrive;
  if (line == 2) return EditorCommand;
  if (line <= 22) return InstallParams[line - 2];
  if (line <= 35) return LogoLines[line - 22];
  if (line <= 50) {
    int type = (line - 36) / 3 + 1;
    switch ((line - 36) % 3) {
      case 0:
        return ShipHotkeys[type];
      case 1:
        return ShipNames[type];
      default:
        return ShipCosts[type];
    }
  }
  if (line == 51) return ForeignOrders;
  if (line == 52) return ForeignCost;
  if (line <= 58) return SampleAddress[line - 53];
  if (line <= 70) return PriceTiers[line - 59];
  if (line <= 170) return MediaNames[(line - 71) / 10 + 1][(line - 71) % 10];
  return DiskColors[line - 170];
}

bool LoadParameters() {
  return LoadParametersFrom(ProgramDir + kParameterFileName);
}

namespace {

std::uint64_t Oversized = 0;

}  // namespace

std::uint64_t OversizedParameterFile() {
  return Oversized;
}

bool LoadParametersFrom(const std::string& path) {
  Oversized = 0;
  if (auto length = DosFileLength(path); length && *length > kMaxParameterFileBytes) {
    Oversized = *length;
    return false;
  }
  DosTextReader reader;
  // No file at all is a first start; a file that is there but out of reach is an error, so that
  // an empty set never stands in for the dealer's.
  if (!reader.Open(path)) return !DosFileExists(path) && DosLastErrorIsNotFound();
  // All 190 reads are attempted; once the data are exhausted a value keeps what it held.
  std::string line;
  for (int i = 1; i <= kParameterLines; ++i) {
    if (reader.ReadLine(line, kMaxParameterFileBytes)) ParameterLine(i) = line;
  }
  return !reader.ReadFailed();
}

std::string ParameterFileBytes() {
  std::string bytes;
  for (int i = 1; i <= kParameterLines; ++i) {
    bytes += i > 170 ? ToUpper(ParameterLine(i)) : ParameterLine(i);
    bytes += "\r\n";
  }
  bytes += "***ENDE***\r\n";
  return bytes;
}

bool SaveParameters() {
  // The new file replaces the old one only when complete, so a failed write keeps the dealer's
  // parameter set.
  return DosReplaceFile(ProgramDir + kParameterFileName, ParameterFileBytes());
}
