#include "catalogue_build/encoding_worker.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/console/machine.h"

void Semaphore::Wait() {
  while (sem_wait(&semaphore_) != 0 && errno == EINTR) {
  }
}

bool Semaphore::WaitFor(int milliseconds) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_nsec += static_cast<long>(milliseconds) * 1000000L;
  until.tv_sec += until.tv_nsec / 1000000000L;
  until.tv_nsec %= 1000000000L;
  for (;;) {
    if (sem_clockwait(&semaphore_, CLOCK_MONOTONIC, &until) == 0) return true;
    if (errno != EINTR) return false;
  }
}

EncodingWorkers::EncodingWorkers(std::size_t threads) {
  // Signals from outside (a key, a resize, an end) stay with the program's own thread, whose
  // handlers clean up and restore the terminal: the threads start with them blocked. A fault of
  // a thread's own (a crash) still reaches the handler that gives the terminal back.
  sigset_t outside, before;
  sigfillset(&outside);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
    sigdelset(&outside, fault);
  pthread_sigmask(SIG_SETMASK, &outside, &before);
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
    threads_.emplace_back([this] { Run(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

EncodingWorkers::~EncodingWorkers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  for (std::size_t i = 0; i < threads_.size(); ++i) work_.Post();
  for (std::thread& thread : threads_) thread.join();
}

void EncodingWorkers::Hand(EncodingJob& job) {
  job.source.KeepReadErrors();
  {
    std::lock_guard lock(mutex_);
    job.progressCount_ = 0;
    job.progressRecord_.clear();
    job.failure_ = nullptr;
    waiting_.push_back(&job);
  }
  // Wakes a thread only where one sleeps: one that is busy takes the job when it is free.
  work_.Post();
}

void EncodingWorkers::Wait(EncodingJob& job, const EncodingProgress& show) {
  while (!job.done_.WaitFor(33)) {
    if (!PresentOverdue()) continue;
    int count = 0;
    std::string record;
    {
      std::lock_guard lock(mutex_);
      count = job.progressCount_;
      record = job.progressRecord_;
    }
    show(count, record);
  }
  if (job.failure_) std::rethrow_exception(std::exchange(job.failure_, nullptr));
}

void EncodingWorkers::Run() {
  for (;;) {
    work_.Wait();
    EncodingJob* job = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      job = waiting_.front();
      waiting_.pop_front();
    }
    Encode(*job);
    job->done_.Post();
  }
}

void EncodingWorkers::Encode(EncodingJob& job) {
  try {
    EncodeSourceText(job.source, job.text, [this, &job](int count, std::string_view record) {
      std::lock_guard lock(mutex_);
      job.progressCount_ = count;
      job.progressRecord_.assign(record);
    });
  } catch (...) {
    // Memory that ran out: it is the conversion's failure, on the conversion's thread.
    job.failure_ = std::current_exception();
  }
}
