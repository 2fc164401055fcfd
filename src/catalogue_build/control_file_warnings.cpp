/*
 * Collects the control-file warnings for their own screen and passes each on to the build report.
 * A warning of two lines stays two entries here but becomes a single notice there.
 */
#include "catalogue_build/control_file_warnings.h"

#include <algorithm>

#include "catalogue_build/build_report.h"

std::vector<std::string> ControlFileWarnings;

void ResetControlFileWarnings() {
  ControlFileWarnings.clear();
}

namespace {

void AddWarningLine(std::string line) {
  if (std::find(ControlFileWarnings.begin(), ControlFileWarnings.end(), line) ==
      ControlFileWarnings.end())
    ControlFileWarnings.push_back(std::move(line));
}

}  // namespace

void AddControlFileWarning(std::string line, std::string more) {
  // Copied first, since line is moved away next.
  std::string notice = line;
  AddWarningLine(std::move(line));
  if (!more.empty()) {
    notice += ' ';
    notice += more.substr(std::min(more.find_first_not_of(' '), more.size()));
    AddWarningLine(std::move(more));
  }
  AddBuildNotice(std::move(notice));
}
