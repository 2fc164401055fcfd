#include "viewer/kat_text.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "viewer/catalogue_model.h"

namespace {

constexpr char kTerminator = static_cast<char>(255);
constexpr std::size_t kScanBytes = 1 << 20;
constexpr std::size_t kWindowBytes = 1 << 16;
// A whole record of a KAT file takes at most 80 bytes; the first bytes of a longer, damaged one
// are enough to show its first 80 characters.
constexpr std::size_t kHeadBytes = 4096;
// Records from this length on are remembered with the start of the next one, so that reading
// back never searches through them again.
constexpr std::uint64_t kLongRecordBytes = 1 << 20;
constexpr std::size_t kMaxIndexEntries = 1 << 19;  // 4 MB of record starts
constexpr std::size_t kBlockRecords = 256;

}  // namespace

void KatText::Reset() {
  file_.Close();
  scanBuffer_.clear();
  scanBuffer_.shrink_to_fit();
  scanned_ = recordStart_ = 0;
  head_.clear();
  count_ = 0;
  complete_ = damaged_ = unterminated_ = false;
  index_.assign(1, 0);
  stride_ = 1;
  afterLong_.clear();
  windowStart_ = 0;
  windowBytes_ = 0;
  blockFirst_ = 0;
  block_.clear();
  blockEndKnown_ = false;
}

bool KatText::Open(std::string_view dosPath) {
  Reset();
  return file_.Open(dosPath);
}

void KatText::OpenBytes(std::string bytes) {
  Reset();
  file_.OpenBytes(std::move(bytes));
}

void KatText::EndRecord(std::uint64_t nextStart) {
  if (!damaged_) {
    damaged_ = head_.size() > kHeadBytes || KatRecordBroken(head_);
  }
  head_.clear();
  if (nextStart - recordStart_ >= kLongRecordBytes) afterLong_[count_] = nextStart;
  ++count_;
  recordStart_ = nextStart;
  if (count_ % stride_ != 0) return;
  index_.push_back(nextStart);
  if (index_.size() <= kMaxIndexEntries) return;
  // Keep every second start: the index now holds every (2 * stride)-th record.
  std::size_t kept = 0;
  for (std::size_t j = 0; j < index_.size(); j += 2) index_[kept++] = index_[j];
  index_.resize(kept);
  stride_ *= 2;
}

bool KatText::Scan(double budgetMs) {
  if (complete_) return true;
  if (scanBuffer_.empty())
    scanBuffer_.resize(
        static_cast<std::size_t>(std::min<std::uint64_t>(kScanBytes, file_.Size() + 1)));
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::size_t got = file_.ReadAt(scanned_, scanBuffer_.data(), scanBuffer_.size());
    if (got == 0) {
      // The end, or a read error before it (which ReadFailed tells, never taken for damage):
      // what was read is all there is.
      if (scanned_ < file_.Size() && !file_.ReadFailed()) damaged_ = true;
      if (recordStart_ < scanned_ && !file_.ReadFailed()) {
        // Bytes after the last terminator count as one more, damaged record.
        damaged_ = true;
        unterminated_ = true;
        ++count_;
      }
      complete_ = true;
      scanBuffer_.clear();
      scanBuffer_.shrink_to_fit();
      head_.clear();
      return true;
    }
    const char* data = scanBuffer_.data();
    const char* end = data + got;
    for (const char* p = data; p < end;) {
      auto* terminator = static_cast<const char*>(std::memchr(p, kTerminator, end - p));
      const char* stop = terminator ? terminator : end;
      if (!damaged_ && head_.size() <= kHeadBytes) {
        head_.append(p, std::min<std::size_t>(stop - p, kHeadBytes + 1 - head_.size()));
        // A record longer than any a build writes is damage, told without waiting for its end.
        if (head_.size() > kHeadBytes) damaged_ = true;
      }
      if (!terminator) break;
      EndRecord(scanned_ + static_cast<std::uint64_t>(terminator - data) + 1);
      p = terminator + 1;
    }
    scanned_ += got;
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    if (spent.count() >= budgetMs) return false;
  }
}

void KatText::ScanAll() {
  while (!Scan(1000.0)) {
  }
}

std::size_t KatText::Peek(std::uint64_t at, const char** data) {
  if (at < windowStart_ || at >= windowStart_ + windowBytes_) {
    if (window_.empty())
      window_.resize(
          static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, file_.Size() + 1)));
    windowStart_ = at;
    windowBytes_ = file_.ReadAt(at, window_.data(), window_.size());
    if (windowBytes_ == 0) return 0;
  }
  auto skip = static_cast<std::size_t>(at - windowStart_);
  *data = window_.data() + skip;
  return windowBytes_ - skip;
}

// The start of the record after `record`, which starts at `start`.
std::uint64_t KatText::NextStart(std::size_t record, std::uint64_t start) {
  if (auto known = afterLong_.find(record); known != afterLong_.end()) return known->second;
  std::uint64_t at = start;
  const char* data = nullptr;
  for (std::size_t bytes; (bytes = Peek(at, &data)) > 0; at += bytes) {
    auto* terminator = static_cast<const char*>(std::memchr(data, kTerminator, bytes));
    if (terminator) return at + static_cast<std::uint64_t>(terminator - data) + 1;
  }
  return at;
}

std::uint64_t KatText::StartOf(std::size_t record) {
  std::size_t known = record / stride_;
  std::size_t from = known * stride_;
  std::uint64_t at = index_[known];
  std::size_t blockEnd = blockFirst_ + block_.size();
  if (blockEndKnown_ && blockEnd <= record && blockEnd > from) {
    from = blockEnd;
    at = blockEnd_;
  }
  for (; from < record; ++from) at = NextStart(from, at);
  return at;
}

void KatText::LoadBlock(std::size_t record) {
  std::size_t first = record - record % kBlockRecords;
  std::uint64_t at = StartOf(first);
  std::size_t last = std::min(first + kBlockRecords, count_);
  std::vector<std::string> lines;
  lines.reserve(last - first);
  std::string head;
  bool ignored = false;
  for (std::size_t r = first; r < last; ++r) {
    head.clear();
    std::optional<std::uint64_t> next;
    const char* data = nullptr;
    for (std::uint64_t p = at; head.size() < kHeadBytes;) {
      std::size_t bytes = Peek(p, &data);
      if (bytes == 0) break;
      auto* terminator = static_cast<const char*>(std::memchr(data, kTerminator, bytes));
      std::size_t take = terminator ? static_cast<std::size_t>(terminator - data) : bytes;
      head.append(data, std::min(take, kHeadBytes - head.size()));
      if (terminator) {
        next = p + take + 1;
        break;
      }
      p += bytes;
    }
    lines.push_back(KatLine(head, &ignored));
    bool lastOfFile = r + 1 == count_ && unterminated_;
    if (!lastOfFile) at = next ? *next : NextStart(r, at);
  }
  block_ = std::move(lines);
  blockFirst_ = first;
  blockEnd_ = at;
  blockEndKnown_ = !(last == count_ && unterminated_);
}

const std::string& KatText::Line(std::size_t index) {
  static const std::string kNone;
  if (index >= count_) return kNone;
  if (index < blockFirst_ || index >= blockFirst_ + block_.size()) LoadBlock(index);
  return block_[index - blockFirst_];
}
