#pragma once
// Session runs in a forked child process, so that the limits or the other user a test sets up
// for them end with the child.
#include <sys/resource.h>

#include <functional>
#include <string>

class Session;

struct ChildRun {
  int code = -1;  // 0: the program ended, 1: the keys ran out, 77: the child could not be set up,
                  // 128 + N: ended by signal N
  std::string screen;  // the child's last screen
};

// Runs the session in a child process, set up by setUp first; the files it leaves are in the
// session's folder.
ChildRun RunInChild(Session& session, const std::function<bool()>& setUp);

// For a child: files may grow to limitBytes at most, a full disk as the kernel reports it (the
// limit's signal ignored, so that writes fail with EFBIG).
bool LimitFileSize(rlim_t limitBytes);
