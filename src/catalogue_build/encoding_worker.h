#pragma once
// A thread that encodes a text (EncodeSourceText) while the conversion writes the one before it
// and brings the screen up to date. It only reads its source and computes: every file call that
// opens, writes or closes, every screen and every message stays on the conversion's thread, in
// their order.
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "catalogue_build/text_encoding.h"
#include "platform/dos/dos.h"

class EncodingWorker {
 public:
  EncodingWorker();
  // Lets a text in hand be finished, then ends the thread.
  ~EncodingWorker();
  EncodingWorker(const EncodingWorker&) = delete;
  EncodingWorker& operator=(const EncodingWorker&) = delete;

  // Hands over an open source to be encoded into text; the caller leaves both alone until Wait
  // has returned. source records no read error itself (see DosTextReader::KeepReadErrors).
  void Start(DosTextReader& source, EncodedText& text);
  // Waits until the text handed over is encoded. Meanwhile the screen is presented at the
  // display's pace, and show hears of the records so far and the last one as stored, as
  // EncodeSourceText tells them. What the encoding threw is thrown here.
  void Wait(const EncodingProgress& show);

 private:
  void Run();
  void Encode();
  std::mutex mutex_;
  std::condition_variable changed_;
  DosTextReader* source_ = nullptr;
  EncodedText* text_ = nullptr;
  bool busy_ = false;
  bool stopping_ = false;
  int progressCount_ = 0;
  std::string progressRecord_;
  std::exception_ptr failure_;
  std::thread thread_;
};
