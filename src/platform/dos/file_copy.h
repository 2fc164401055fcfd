#pragma once
// A file copy between DOS paths on any drives, as COPY does it: the whole file is read, written
// under the target name and, with verification, read back and compared.
#include <optional>
#include <string>
#include <string_view>

// Where a copy of from goes when the target is to: to itself, or from's own name in to when to
// is a drive ("A:"), a root ("A:\"), an existing folder, or ends in "*.*" ("A:\*.*").
// Empty when either path is not a valid DOS path.
std::optional<std::string> CopyTargetPath(std::string_view from, std::string_view to);

enum class CopyResult {
  kCopied,
  kSourceMissing,
  kBadTarget,
  kOntoItself,
  kWriteFailed,
  kVerifyFailed
};

CopyResult DosCopy(std::string_view from, std::string_view to, bool verify);
// True when the file was copied (and, with verify, read back equal).
bool DosCopyFile(std::string_view from, std::string_view to, bool verify);
