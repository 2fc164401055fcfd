/*
 * Forks a session run, brings its last screen back through a pipe and its outcome as the exit
 * status.
 */
#include "child_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "session.h"

ChildRun RunInChild(Session& session, const std::function<bool()>& setUp) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    if (!setUp()) _exit(77);
    bool ended = session.Run();
    std::string screen = session.Screen();
    ssize_t written = write(pipeEnds[1], screen.data(), screen.size());
    // _exit skips the destructors and exit handlers copied from the parent, which must run there
    // only.
    _exit(written < 0 ? 3 : ended ? 0 : 1);
  }
  // While the parent holds a write end too, read never reports the end of the data.
  close(pipeEnds[1]);
  ChildRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    run.screen.append(buffer, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  // Waiting before reading could hang: a child blocked on a full pipe never exits.
  waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

bool LimitFileSize(rlim_t limitBytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{limitBytes, limitBytes};
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}
