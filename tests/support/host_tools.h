#pragma once
// Host programs the tests drive (mtools, fsck.fat, tmux, dosbox ...), found where Debian puts
// them, and the rule for a test whose tool is missing: under CI=true it fails with the tool's
// name, elsewhere it is skipped with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

// Whether this build runs under AddressSanitizer, where the programs run many times slower: a
// test that makes a program work for seconds gives it less work there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
#else
inline constexpr bool kUnderSanitizer = false;
#endif

// The PATH first, then the system folders that a normal user's PATH lacks (fsck.fat and
// fatlabel live in /usr/sbin).
inline std::string FindHostTool(std::string_view tool) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/local/sbin:/usr/sbin:/sbin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    if (!folder.empty()) {
      std::string candidate = folder + "/" + std::string(tool);
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

inline bool HostHasTool(std::string_view tool) { return !FindHostTool(tool).empty(); }

inline bool RunningUnderCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

// Ends the test when what it needs is missing: a failure under CI=true, a skip elsewhere.
#define REQUIRE_OR_SKIP(available, reason)                                      \
  do {                                                                          \
    if (!(available)) {                                                         \
      if (RunningUnderCi()) GTEST_FAIL() << "needed but missing: " << (reason); \
      GTEST_SKIP() << (reason);                                                 \
    }                                                                           \
  } while (0)
