/*
 * Serves a DOS file in pieces from a host descriptor or from a string in memory. Open takes the
 * descriptor if the drive offers one and otherwise loads the whole file with ReadAll; ReadAt picks
 * the source by the sign of file_. The size is fixed at opening and bounds later reads.
 */
#include "platform/dos/paged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/drives.h"
#include "platform/text/error_texts.h"

PagedFile::~PagedFile() {
  Close();
}

void PagedFile::Close() {
  if (file_ >= 0) close(file_);
  file_ = -1;
  memory_.clear();
  memory_.shrink_to_fit();
  size_ = 0;
  readFailed_ = false;
  readError_ = 0;
}

// The causes are compared by their words, so another cause given the same text as ENOENT would
// count as missing too.
bool PagedFileMissing() {
  std::string cause = DosLastErrorText();
  return cause == DosErrorText(0) || cause == DosErrorText(ENOENT);
}

bool PagedFile::Open(std::string_view dosPath) {
  Close();
  RecordDosError(0);  // a drive that names no cause leaves none of an earlier call
  auto dos = SplitDosPath(dosPath);
  if (!dos || dos->name.empty()) return false;
  Drive* drive = DriveFor(dos->drive);
  if (!drive) return false;
  // A host file is opened beneath its drive's root, as a plain file only.
  if (auto file = drive->OpenForReading(dos->name)) {
    // The drive has host files but this open failed, so ReadAll is not tried.
    if (*file < 0) return false;
    struct stat info {};
    if (fstat(*file, &info) != 0) {
      RecordDosError(errno);
      close(*file);
      return false;
    }
    file_ = *file;
    size_ = static_cast<std::uint64_t>(info.st_size);
    return true;
  }
  auto bytes = drive->ReadAll(dos->name);
  if (!bytes) return false;
  OpenBytes(std::move(*bytes));
  return true;
}

void PagedFile::OpenBytes(std::string bytes) {
  Close();
  memory_ = std::move(bytes);
  size_ = memory_.size();
}

std::size_t PagedFile::ReadAt(std::uint64_t offset, char* out, std::size_t size) {
  if (offset >= size_) return 0;
  // The subtraction cannot wrap, as offset is below size_: with size_ 10 and offset 8, a request
  // for 5 becomes 2.
  if (size > size_ - offset) size = static_cast<std::size_t>(size_ - offset);
  if (file_ < 0) {
    std::memcpy(out, memory_.data() + offset, size);
    return size;
  }
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = pread(file_, out + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      readFailed_ = true;
      readError_ = errno;
      RecordDosError(readError_);
    }
    // Zero means the file shrank after Open; the count stays short without ReadFailed.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}
