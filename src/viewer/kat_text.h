#pragma once
// A KAT text as the reader needs it. The file is scanned for its record ends a piece at a time
// (while it opens, then while the reader waits for keys), and records are decoded only when they
// are shown or searched. So a file of any size costs bounded memory: a sparse index of record
// starts (every stride-th record; the stride doubles when the index is full), the decoded records
// of one block, and two read buffers.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/paged_file.h"

// The most records a build writes into a KAT file; what goes on from a text (its print, its web
// page) stops there, so that a damaged or foreign file of any size costs bounded memory.
constexpr std::size_t kKatMostRecords = 5000;

class KatText {
 public:
  // False when the path names no readable file.
  bool Open(std::string_view dosPath);
  // A KAT file held in memory (tests, benchmarks).
  void OpenBytes(std::string bytes);

  // Scans on for about budgetMs (at least one piece); true once the whole file is scanned.
  bool Scan(double budgetMs);
  void ScanAll();
  bool Complete() const { return complete_; }
  // The records found so far; all of them once Complete().
  std::size_t Count() const { return count_; }
  // The part scanned so far breaks the KAT rules (see ReadKatFile).
  bool Damaged() const { return damaged_; }
  // Reading the file failed (the cause is the last DOS error): what is missing is no damage.
  bool ReadFailed() const { return file_.ReadFailed(); }
  int ReadError() const { return file_.ReadError(); }
  // Record `index` (below Count()) as ReadKatFile shows it; valid until the next call.
  const std::string& Line(std::size_t index);

 private:
  void Reset();
  void EndRecord(std::uint64_t nextStart);
  std::size_t Peek(std::uint64_t at, const char** data);
  std::uint64_t NextStart(std::size_t record, std::uint64_t start);
  std::uint64_t StartOf(std::size_t record);
  void LoadBlock(std::size_t record);

  PagedFile file_;
  // The scan.
  std::vector<char> scanBuffer_;
  std::uint64_t scanned_ = 0;      // bytes scanned
  std::uint64_t recordStart_ = 0;  // where the record being scanned begins
  std::string head_;               // its first bytes, for the KAT rules
  std::size_t count_ = 0;
  bool complete_ = false;
  bool damaged_ = false;
  bool unterminated_ = false;         // the last record lacks its terminator
  std::vector<std::uint64_t> index_;  // index_[j]: start of record j * stride_
  std::size_t stride_ = 1;
  std::map<std::size_t, std::uint64_t> afterLong_;  // long record -> start of the next record
  // Reading records back.
  std::vector<char> window_;
  std::uint64_t windowStart_ = 0;
  std::size_t windowBytes_ = 0;
  std::size_t blockFirst_ = 0;
  std::vector<std::string> block_;
  std::uint64_t blockEnd_ = 0;  // start of the record after the block, when blockEndKnown_
  bool blockEndKnown_ = false;
};
