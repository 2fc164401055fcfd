#include "catalogue_build/encoding_worker.h"

#include <signal.h>

#include <chrono>
#include <utility>

#include "platform/console/machine.h"

EncodingWorker::EncodingWorker() {
  // Signals from outside (a key, a resize, an end) stay with the program's own thread, whose
  // handlers clean up and restore the terminal: the worker starts with them blocked. A fault of
  // the worker's own (a crash) still reaches the handler that gives the terminal back.
  sigset_t outside, before;
  sigfillset(&outside);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
    sigdelset(&outside, fault);
  pthread_sigmask(SIG_SETMASK, &outside, &before);
  thread_ = std::thread([this] { Run(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

EncodingWorker::~EncodingWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void EncodingWorker::Start(DosTextReader& source, EncodedText& text) {
  source.KeepReadErrors();
  {
    std::lock_guard lock(mutex_);
    source_ = &source;
    text_ = &text;
    progressCount_ = 0;
    busy_ = true;
  }
  changed_.notify_all();
}

void EncodingWorker::Wait(const EncodingProgress& show) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (changed_.wait_for(lock, std::chrono::milliseconds(33), [this] { return !busy_; })) {
      if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
      return;
    }
    if (!PresentOverdue()) continue;
    int count = progressCount_;
    std::string record = progressRecord_;
    lock.unlock();
    // Before the first records are in, what the screen holds (the source's name) shows.
    if (count > 0)
      show(count, record);
    else
      PresentNow();
    lock.lock();
  }
}

void EncodingWorker::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (busy_) {
      lock.unlock();
      Encode();
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    } else if (stopping_) {
      return;
    }
  }
}

void EncodingWorker::Encode() {
  try {
    EncodeSourceText(*source_, *text_, [this](int count, std::string_view record) {
      std::lock_guard lock(mutex_);
      progressCount_ = count;
      progressRecord_.assign(record);
    });
  } catch (...) {
    // Memory that ran out: it is the conversion's failure, on the conversion's thread.
    failure_ = std::current_exception();
  }
}
