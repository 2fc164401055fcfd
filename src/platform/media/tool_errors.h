#pragma once
// The cause of a failed mtools call, as its error output names it (inside media/): one table
// gives the cause number (an errno value or a kDosError value) and whether the host's disk, not
// the diskette, is full. The words come from error_texts.
#include <string>

struct ToolFailure {
  int cause = 0;          // 0: the output names no cause known here
  bool hostFull = false;  // no room on the host disk (an image box, the copy's source)
};
ToolFailure ClassifyToolErrors(const std::string& errors);
