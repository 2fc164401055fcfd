#include "catalogue_build/control_file_warnings.h"

#include <algorithm>

std::vector<std::string> ControlFileWarnings;

void AddControlFileWarning(std::string line) {
  if (std::find(ControlFileWarnings.begin(), ControlFileWarnings.end(), line) ==
      ControlFileWarnings.end())
    ControlFileWarnings.push_back(std::move(line));
}
