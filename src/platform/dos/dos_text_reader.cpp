#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/drives.h"

int DosFreeFileHandles() {
  rlimit limit{};
  DIR* open = opendir("/proc/self/fd");
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || !open) {
    if (open) closedir(open);
    return 0;
  }
  // The listing's own handle is among the entries, and so are "." and "..".
  long used = -3;
  while (readdir(open)) ++used;
  closedir(open);
  if (limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  long free = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - used;
  return static_cast<int>(std::max(free, 0L));
}

DosTextReader::~DosTextReader() {
  Close();
}

namespace {

bool SizeAndTime(int file, std::int64_t& size, std::int64_t& timeNs) {
  struct stat info {};
  if (fstat(file, &info) != 0) return false;
  size = static_cast<std::int64_t>(info.st_size);
  timeNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

}  // namespace

bool DosTextReader::ReadAgain() {
  if (!open_ || fromMemory_ || file_ < 0) return false;
  firstBlock_ = false;
  return Rewind();
}

bool DosTextReader::ChangedWhileRead() const {
  if (fromMemory_ || file_ < 0) return false;
  std::int64_t size = 0, timeNs = 0;
  return SizeAndTime(file_, size, timeNs) && (size != openedSize_ || timeNs != openedTimeNs_);
}

bool DosTextReader::Open(std::string_view path) {
  Close();
  auto at = LocateDosPath(path);
  if (!at) return false;
  // A host file is opened beneath its drive's root, as a plain file only.
  if (auto file = at->drive->OpenForReading(at->name)) {
    if (*file < 0) return false;
    file_ = *file;
    SizeAndTime(file_, openedSize_, openedTimeNs_);
    fromMemory_ = false;
    ended_ = false;
    open_ = true;
    return true;
  }
  auto bytes = at->drive->ReadAll(at->name);
  if (!bytes) return false;
  memory_ = std::move(*bytes);
  size_ = memory_.size();
  memory_.append(kReadAhead, '\0');
  fromMemory_ = true;
  data_ = memory_.data();
  position_ = 0;
  FindDataEnd();
  ended_ = false;
  open_ = true;
  return true;
}

void DosTextReader::Close() {
  if (file_ >= 0) close(file_);
  file_ = -1;
  memory_.clear();
  data_ = nullptr;
  size_ = lineSize_ = position_ = 0;
  open_ = false;
  readFailed_ = keepReadErrors_ = false;
  readError_ = 0;
  lastBlock_ = inLine_ = skipLf_ = firstBlock_ = false;
  blocksRead_ = 0;
  lineEnd_ = '\r';
}

// The lines' data end at the first Ctrl-Z: they are cut there once for the bytes at hand, so
// that only the line end has to be looked for in a line.
void DosTextReader::FindDataEnd() {
  const auto* eof = static_cast<const char*>(std::memchr(data_, 26, size_));
  lineSize_ = eof ? static_cast<std::size_t>(eof - data_) : size_;
  lastBlock_ = eof != nullptr;
}

void DosTextReader::RecordReadError() {
  if (readFailed_) RecordDosError(readError_);
}

bool DosTextReader::ReadBlock() {
  if (fromMemory_ || file_ < 0) return false;
  if (!block_) block_.reset(new char[kBlockBytes + kReadAhead]());
  ssize_t got = 0;
  do {
    got = read(file_, block_.get(), kBlockBytes);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    // A read error ends the data as well; the caller can tell it from the end.
    readFailed_ = true;
    readError_ = errno;
    if (!keepReadErrors_) RecordDosError(readError_);
  }
  if (got <= 0) return false;
  data_ = block_.get();
  size_ = static_cast<std::size_t>(got);
  position_ = 0;
  firstBlock_ = blocksRead_++ == 0;
  FindDataEnd();
  return true;
}

bool DosTextReader::Fill() {
  return !lastBlock_ && ReadBlock();
}

int DosTextReader::Peek() {
  for (;;) {
    if (!open_ || ended_) return -1;
    if (position_ >= lineSize_) {
      if (!Fill()) {
        ended_ = true;
        return -1;
      }
      continue;  // the new bytes may end the data at once (a Ctrl-Z first)
    }
    if (!skipLf_) return static_cast<unsigned char>(data_[position_]);
    skipLf_ = false;
    if (data_[position_] == 10) ++position_;
  }
}

bool DosTextReader::AtEnd() {
  return Peek() < 0;
}

bool DosTextReader::ReadLine(std::string& line, std::size_t maxBytes) {
  line.clear();
  std::string_view piece;
  bool lineEnds = false;
  if (!ReadLineBytes(piece, lineEnds)) return false;
  for (;;) {
    if (line.size() < maxBytes) line.append(piece.substr(0, maxBytes - line.size()));
    if (lineEnds || !ReadLineBytes(piece, lineEnds)) return true;
  }
}

bool DosTextReader::ReadLineBytes(std::string_view& piece, bool& lineEnds) {
  if ((skipLf_ || position_ >= lineSize_) && Peek() < 0) {
    // The data end inside a line: that ends the line.
    if (!inLine_) return false;
    inLine_ = false;
    piece = {};
    lineEnds = true;
    return true;
  }
  const char* start = data_ + position_;
  std::size_t available = lineSize_ - position_;
  const auto* end = static_cast<const char*>(std::memchr(start, lineEnd_, available));
  if (!end) {
    piece = std::string_view(start, available);
    position_ = lineSize_;
    inLine_ = true;
    lineEnds = false;
    return true;
  }
  piece = std::string_view(start, static_cast<std::size_t>(end - start));
  position_ = static_cast<std::size_t>(end - data_) + 1;
  if (lineEnd_ == '\r') {
    // The LF after the CR is looked for now when it is at hand; otherwise with the next bytes,
    // so that the piece stays where it is.
    if (position_ >= lineSize_)
      skipLf_ = true;
    else if (data_[position_] == 10)
      ++position_;
  }
  inLine_ = false;
  lineEnds = true;
  return true;
}

std::string_view DosTextReader::ReadBytes() {
  if (!open_) return {};
  if (position_ >= size_ && !ReadBlock()) return {};
  std::string_view bytes(data_ + position_, size_ - position_);
  position_ = size_;
  return bytes;
}

bool DosTextReader::Rewind() {
  if (!open_) return false;
  lineEnd_ = '\r';
  ended_ = inLine_ = skipLf_ = false;
  position_ = 0;
  // A look at the start of a text reads no further than its first block, which is then read
  // again from where it is.
  if (fromMemory_ || (firstBlock_ && size_ > 0)) {
    FindDataEnd();
    return true;
  }
  size_ = lineSize_ = 0;
  lastBlock_ = firstBlock_ = false;
  blocksRead_ = 0;
  readFailed_ = false;
  SizeAndTime(file_, openedSize_, openedTimeNs_);
  return lseek(file_, 0, SEEK_SET) == 0;
}
