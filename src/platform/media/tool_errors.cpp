#include "platform/media/tool_errors.h"

#include <cerrno>

#include "platform/text/error_texts.h"

namespace {

// mtools prints the host's strerror words (LC_ALL=C.UTF-8) or its own; the first row found wins.
struct ToolErrorRow {
  const char* words;
  int cause;
  bool hostFull;
};
constexpr ToolErrorRow kToolErrors[] = {
    {"No space left", ENOSPC, true},
    {"Disk quota", EDQUOT, true},
    {"Disk full", kDosErrorDisketteFull, false},  // mtools' own: no free cluster on the medium
    {"Read-only", EROFS, false},
    {"Permission denied", EACCES, false},
    {"Operation not permitted", EPERM, false},
    {"Input/output", EIO, false},
};

}  // namespace

ToolFailure ClassifyToolErrors(const std::string& errors) {
  for (const ToolErrorRow& row : kToolErrors)
    if (errors.find(row.words) != std::string::npos) return {row.cause, row.hostFull};
  return {};
}
