#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/drives.h"

namespace {

// The offset of the first line end (CR, or LF for a Linux text) or Ctrl-Z in the bytes, or size
// when there is none.
std::size_t LineEnd(const char* bytes, std::size_t size, char lineEnd) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(lineEnd), eof = _mm_set1_epi8(26);
  for (; at + 16 <= size; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    int hits =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, eof)));
    if (hits != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; at < size; ++at)
    if (bytes[at] == lineEnd || bytes[at] == 26) return at;
  return size;
}

// Takes the bytes from p on into out until the line's end (lineEnd or Ctrl-Z), which it returns,
// or until end. Keeps what filter keeps, at most maxKept bytes in all; kept counts them.
const char* TakeLineBytes(const char* p, const char* end, char* out, std::size_t& kept,
                          std::size_t maxKept, const LineFilter& filter, char lineEnd) {
#if defined(__SSE2__)
  if (filter.keepsPlainText) {
    // Plain text (TAB and 32 to 254) goes 16 bytes at a time; only the other bytes are looked
    // at one by one.
    const __m128i blank = _mm_set1_epi8(32), all = _mm_set1_epi8(static_cast<char>(255));
    const __m128i tab = _mm_set1_epi8(9);
    const __m128i cr = _mm_set1_epi8(lineEnd), eof = _mm_set1_epi8(26);
    while (end - p >= 16) {
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      auto ends = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, eof))));
      if (kept >= maxKept) {
        // Nothing more is kept: only the line's end is looked for.
        if (ends != 0) return p + __builtin_ctz(ends);
        p += 16;
        continue;
      }
      __m128i plain = _mm_or_si128(
          _mm_andnot_si128(_mm_cmpeq_epi8(b, all), _mm_cmpeq_epi8(_mm_max_epu8(b, blank), b)),
          _mm_cmpeq_epi8(b, tab));
      auto other = static_cast<unsigned>(~_mm_movemask_epi8(plain)) & 0xFFFFu;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), b);
      if (other == 0) {
        kept = std::min(kept + 16, maxKept);
        p += 16;
        continue;
      }
      if (ends == 0) {
        // Bytes to drop but no line end: filter the block in one go, not byte by byte with a
        // new block load after each (a line of control bytes would crawl).
        for (int j = 0; j < 16; ++j) {
          auto c = static_cast<unsigned char>(p[j]);
          out[kept] = static_cast<char>(c);
          kept += filter.keep[c] && kept < maxKept ? 1 : 0;
        }
        p += 16;
        continue;
      }
      auto at = static_cast<std::size_t>(__builtin_ctz(other));
      kept = std::min(kept + at, maxKept);
      p += at;
      auto c = static_cast<unsigned char>(*p);
      if (c == static_cast<unsigned char>(lineEnd) || c == 26) return p;
      out[kept] = static_cast<char>(c);
      kept += filter.keep[c] && kept < maxKept ? 1 : 0;
      ++p;
    }
  }
#endif
  for (; p < end; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c == static_cast<unsigned char>(lineEnd) || c == 26) return p;
    out[kept] = static_cast<char>(c);
    kept += filter.keep[c] && kept < maxKept ? 1 : 0;
  }
  return end;
}

}  // namespace

LineFilter::LineFilter(const std::array<bool, 256>& keepBytes) : keep(keepBytes) {
  keepsPlainText = keep[9];
  for (int byte = 32; byte < 255; ++byte) keepsPlainText = keepsPlainText && keep[byte];
}

DosTextReader::~DosTextReader() {
  Close();
}

bool DosTextReader::Open(std::string_view path) {
  Close();
  auto at = LocateDosPath(path);
  if (!at) return false;
  if (auto host = at->drive->HostPath(at->name)) {
    // Only a plain file is read from the host; O_NONBLOCK keeps a pipe from blocking the open.
    int file = open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file >= 0) {
      struct stat info {};
      if (fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
        file_ = file;
        fromMemory_ = false;
        ended_ = false;
        open_ = true;
        return true;
      }
      close(file);
    }
  }
  auto bytes = at->drive->ReadAll(at->name);
  if (!bytes) return false;
  memory_ = std::move(*bytes);
  fromMemory_ = true;
  data_ = memory_.data();
  size_ = memory_.size();
  position_ = 0;
  ended_ = false;
  open_ = true;
  return true;
}

void DosTextReader::Close() {
  if (file_ >= 0) close(file_);
  file_ = -1;
  memory_.clear();
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
  open_ = false;
  lineEnd_ = '\r';
}

bool DosTextReader::Fill() {
  if (fromMemory_ || file_ < 0) return false;
  if (!block_) block_.reset(new char[kBlockBytes]);
  ssize_t got = 0;
  do {
    got = read(file_, block_.get(), kBlockBytes);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;  // the end, or a read error, which ends the data as well
  data_ = block_.get();
  size_ = static_cast<std::size_t>(got);
  position_ = 0;
  return true;
}

int DosTextReader::Peek() {
  if (!open_ || ended_) return -1;
  if (position_ >= size_ && !Fill()) {
    ended_ = true;
    return -1;
  }
  int byte = static_cast<unsigned char>(data_[position_]);
  if (byte == 26) {
    ended_ = true;
    return -1;
  }
  return byte;
}

bool DosTextReader::AtEnd() {
  return Peek() < 0;
}

bool DosTextReader::ReadLine(std::string& line, std::size_t maxBytes) {
  return ReadLineKeeping(line, maxBytes, nullptr);
}

bool DosTextReader::ReadLine(std::string& line, std::size_t maxKept,
                             const std::array<bool, 256>& keep) {
  return ReadLineKeeping(line, maxKept, &keep);
}

std::optional<std::size_t> DosTextReader::ReadLineInto(char* out, std::size_t maxKept,
                                                       const LineFilter& filter) {
  // Most lines begin in the block at hand.
  bool inBlock = open_ && !ended_ && position_ < size_ && data_[position_] != 26;
  if (!inBlock && AtEnd()) return std::nullopt;
  std::size_t kept = 0;
  for (;;) {
    if (position_ >= size_ && !Fill()) {
      ended_ = true;
      return kept;
    }
    const char* end = data_ + size_;
    const char* stop = TakeLineBytes(data_ + position_, end, out, kept, maxKept, filter, lineEnd_);
    position_ = static_cast<std::size_t>(stop - data_);
    if (stop == end) continue;  // the line goes on in the next block
    if (*stop == 26) {
      ended_ = true;
      return kept;
    }
    ++position_;
    if (lineEnd_ == '\r' && (position_ < size_ ? data_[position_] == 10 : Peek() == 10)) ++position_;
    return kept;
  }
}

std::string_view DosTextReader::ReadBytes() {
  if (!open_) return {};
  if (position_ >= size_ && !Fill()) return {};
  std::string_view bytes(data_ + position_, size_ - position_);
  position_ = size_;
  return bytes;
}

bool DosTextReader::Rewind() {
  if (!open_) return false;
  lineEnd_ = '\r';
  ended_ = false;
  if (fromMemory_) {
    position_ = 0;
    return true;
  }
  position_ = size_ = 0;
  return lseek(file_, 0, SEEK_SET) == 0;
}

bool DosTextReader::ReadLineKeeping(std::string& line, std::size_t maxKept,
                                    const std::array<bool, 256>* keep) {
  line.clear();
  if (AtEnd()) return false;
  for (;;) {
    // Copy a stretch up to the next CR or Ctrl-Z straight out of the buffer.
    if (position_ >= size_ && Peek() < 0) break;
    const char* start = data_ + position_;
    std::size_t available = size_ - position_;
    // One pass finds the line's end: its CR, or a Ctrl-Z before it.
    std::size_t stretch = LineEnd(start, available, lineEnd_);
    bool cr = stretch < available && start[stretch] == lineEnd_;
    bool eof = stretch < available && start[stretch] == 26;
    if (line.size() < maxKept) {
      std::size_t room = std::min(stretch, maxKept - line.size());
      if (!keep) {
        line.append(start, room);
      } else {
        std::size_t old = line.size();
        line.resize(old + room);
        char* out = line.data() + old;
        std::size_t kept = 0;
        for (std::size_t j = 0; j < stretch && kept < room; ++j) {
          out[kept] = start[j];
          kept += (*keep)[static_cast<unsigned char>(start[j])] ? 1 : 0;
        }
        line.resize(old + kept);
      }
    }
    position_ += stretch;
    if (eof) {
      ended_ = true;
      return true;
    }
    if (cr) {
      ++position_;
      if (lineEnd_ == '\r' && Peek() == 10) ++position_;
      return true;
    }
  }
  return true;
}
