#pragma once
// A file of a DOS drive read in pieces at any offset. A host file is read where it lies, so that
// a file of any size costs only the pieces asked for; a file of a drive without host files (a
// diskette image) is read whole, which the diskette's size bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class PagedFile {
 public:
  PagedFile() = default;
  ~PagedFile();
  PagedFile(const PagedFile&) = delete;
  PagedFile& operator=(const PagedFile&) = delete;

  // False when the path names no readable file; why is then in DosLastErrorText, or
  // PagedFileMissing() says that there is no such file.
  bool Open(std::string_view dosPath);
  // A file held in memory (tests, benchmarks).
  void OpenBytes(std::string bytes);
  void Close();

  std::uint64_t Size() const { return size_; }
  // Reads up to `size` bytes at `offset` into out; returns how many were read (fewer only at the
  // end of the file or on a read error, which ReadFailed then tells).
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t size);
  // A read failed since the file was opened (its cause recorded as the last DOS error): the
  // bytes missing are no end of the file.
  bool ReadFailed() const { return readFailed_; }
  int ReadError() const { return readError_; }  // its cause, for DosErrorText

 private:
  int file_ = -1;
  bool readFailed_ = false;
  int readError_ = 0;
  std::string memory_;
  std::uint64_t size_ = 0;
};

// After a failed Open: true when the file is simply not there (or the drive gave no cause), false
// when it is there but cannot be read (a folder, a pipe, no read permission, a link out of the
// drive), as DosLastErrorText says.
bool PagedFileMissing();
