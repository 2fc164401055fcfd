#include "platform/session/signals.h"

#include <signal.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <vector>

#include "platform/console/terminal_hooks.h"
#include "platform/host/host_process.h"
#include "platform/session/recovery.h"

namespace {

// Plain data the handlers use.
volatile std::sig_atomic_t childHasTerminal = 0;
// An ending signal that came while a host program had the terminal (the dealer's editor under
// F6): that program is ended first and what it saved is taken over; the run ends as the signal
// would at the next key wait.
volatile std::sig_atomic_t deferredSignal = 0;

// Every signal whose default is to end the process. These end a session from outside (a closed
// window, kill, a timer): the run's unsaved parameter set goes to the recovery file first.
constexpr std::array kSessionEndingSignals{
    SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT,
};
// These are faults of the program itself, whose memory can no longer be trusted: only the
// terminal is given back.
constexpr std::array kFaultSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
// The real-time signals end the process too; their numbers are known at run time only.
std::vector<int> EndingSignals() {
  std::vector<int> signals(kSessionEndingSignals.begin(), kSessionEndingSignals.end());
  signals.insert(signals.end(), kFaultSignals.begin(), kFaultSignals.end());
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}
bool EndsSession(int signal) {
  for (int fault : kFaultSignals)
    if (signal == fault) return false;
  return true;
}
std::array<struct sigaction, NSIG> previousActions{};
struct sigaction previousWindowAction {};
struct sigaction previousStopAction {};
struct sigaction previousContinueAction {};

// Ends the process as the signal would have, after the terminal is given back. The parameter file
// is not touched; what the run had not saved goes to the recovery file.
void EndAsSignal(int signal) {
  CleanUpHostFromSignal();  // a child may hold the terminal: it ends first
  GiveBackTerminalFromSignal();
  if (EndsSession(signal)) WriteRecoveryFromSignal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void OnEndingSignal(int signal) {
  if (EndsSession(signal) && (childHasTerminal || deferredSignal != 0)) {
    // A closed window sends SIGHUP twice (the kernel, then the shell): the end is under way.
    if (deferredSignal != 0) return;
    deferredSignal = signal;
    EndHostChildrenFromSignal();
    return;
  }
  EndAsSignal(signal);
}

void OnWindowChange(int) {
  int saved = errno;
  NoteWindowChangeFromSignal();
  errno = saved;
}

// SIGTSTP (kill -TSTP, or an editor's Ctrl+Z that stops its whole process group): the terminal is
// given back before the process stops, unless a host command has it, and taken again on SIGCONT.
// Our own handler also keeps ncurses from installing its one, which repaints the program's screen
// over a stopped child's as soon as the job goes on.
void OnStop(int) {
  int saved = errno;
  if (!childHasTerminal) GiveBackTerminalFromSignal();
  struct sigaction standard {};
  sigemptyset(&standard.sa_mask);
  standard.sa_handler = SIG_DFL;
  struct sigaction ours {};
  sigaction(SIGTSTP, &standard, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Stopped here until SIGCONT; in an orphaned process group the stop is dropped and we go on at
  // once. Either way the terminal is taken again.
  sigaction(SIGTSTP, &ours, nullptr);
  NoteContinuedFromSignal();
  errno = saved;
}

void OnContinue(int) {
  int saved = errno;
  NoteContinuedFromSignal();
  errno = saved;
}

// While a host command has the terminal, Ctrl+C and Ctrl+\ are meant for it, not for us: like
// system(3) we outlive them. A handler rather than SIG_IGN, so that the child gets the default.
void OnInterruptWhileAway(int) {}

void SetInterruptHandler(void (*handler)(int)) {
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  action.sa_handler = handler;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
}

}  // namespace

void InstallRunSignals() {
  struct sigaction action {};
  // A second signal waits until the first has given the terminal back and written its file.
  sigfillset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  for (int signal : EndingSignals()) sigaction(signal, &action, &previousActions[signal]);
  struct sigaction window {};
  sigemptyset(&window.sa_mask);
  window.sa_handler = OnWindowChange;
  window.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &window, &previousWindowAction);
  struct sigaction stop {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = OnStop;
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &stop, &previousStopAction);
  struct sigaction resume {};
  sigemptyset(&resume.sa_mask);
  resume.sa_handler = OnContinue;
  resume.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &resume, &previousContinueAction);
}

void RemoveRunSignals() {
  for (int signal : EndingSignals()) sigaction(signal, &previousActions[signal], nullptr);
  sigaction(SIGWINCH, &previousWindowAction, nullptr);
  sigaction(SIGTSTP, &previousStopAction, nullptr);
  sigaction(SIGCONT, &previousContinueAction, nullptr);
}

void LendTerminalSignals() {
  childHasTerminal = 1;
}

void LentTerminalSignals() {
  SetInterruptHandler(OnInterruptWhileAway);
}

void ReclaimTerminalSignals() {
  childHasTerminal = 0;
  SetInterruptHandler(OnEndingSignal);
}

void EndOnDeferredSignal() {
  if (deferredSignal != 0) EndAsSignal(deferredSignal);
}

bool SignalEndIsDeferred() {
  return deferredSignal != 0;
}
