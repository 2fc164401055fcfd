#pragma once
// Threads that encode texts (EncodeSourceText) while the conversion writes the ones before them
// and brings the screen up to date. They only read their sources and compute: every file call
// that opens, writes or closes, every screen and every message stays on the conversion's thread,
// in their order. Texts are handed over in the conversion's order and taken by whichever thread
// is free, so that a thread goes from one text to the next without a hand-off of its own. The
// hand-offs are semaphores, which call the kernel only for a thread that sleeps or must.
#include <semaphore.h>

#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_build/text_encoding.h"
#include "platform/dos/dos.h"

// A POSIX semaphore with its lifetime.
class Semaphore {
 public:
  Semaphore() { sem_init(&semaphore_, 0, 0); }
  ~Semaphore() { sem_destroy(&semaphore_); }
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;
  void Post() { sem_post(&semaphore_); }
  void Wait();
  // Waits at most milliseconds; true when the semaphore was taken.
  bool WaitFor(int milliseconds);

 private:
  sem_t semaphore_;
};

// One text on its way: its open source and, once encoded, its records.
class EncodingJob {
 public:
  DosTextReader source;
  EncodedText text;

 private:
  friend class EncodingWorkers;
  Semaphore done_;  // posted once the text is encoded
  int progressCount_ = 0;
  std::string progressRecord_;
  std::exception_ptr failure_;
};

class EncodingWorkers {
 public:
  // threads: how many texts are encoded at the same time (at least one).
  explicit EncodingWorkers(std::size_t threads);
  // Lets the texts being encoded be finished, leaves those not begun, and ends the threads.
  ~EncodingWorkers();
  EncodingWorkers(const EncodingWorkers&) = delete;
  EncodingWorkers& operator=(const EncodingWorkers&) = delete;

  // Hands over a job whose source is open, to be encoded into its text; the caller leaves the
  // job alone until Wait has returned for it. The source records no read error itself (see
  // DosTextReader::KeepReadErrors).
  void Hand(EncodingJob& job);
  // Waits until the job is encoded. Meanwhile, at the display's pace, show hears of the
  // records so far (0 before the first are in) and the last one as stored, as EncodeSourceText
  // tells them; show presents the screen. What the encoding threw is thrown here.
  void Wait(EncodingJob& job, const EncodingProgress& show);

 private:
  void Run();
  void Encode(EncodingJob& job);
  std::mutex mutex_;  // over the queue, the progress of the jobs and stopping_
  Semaphore work_;    // posted for each job handed over, and for each thread when they end
  std::deque<EncodingJob*> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
