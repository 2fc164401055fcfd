#pragma once
// The DOS file namespace: drive letters, DOS paths ("C:\VELKORA.ASS") and the file operations the
// system uses. Names are matched without regard to case, only valid 8.3 names are visible, and a
// path never leads outside its drive. No operation throws into the system: each reports success.
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The drive of the program folder, where the catalogue is set up and built.
constexpr char kProgramDrive = 'C';

struct DirEntry {
  std::string name;  // 8.3 name in capitals, e.g. "INFO.TXT"
  std::uint64_t sizeBytes = 0;
  std::int64_t modifiedUnix = 0;
  bool directory = false;
};

// A DOS path taken apart: drive letter (the current drive when none is given) and the name
// relative to the drive's root ("SUB\FILE.TXT"). Fails on "..", wildcards, invalid 8.3 parts.
struct DosPath {
  char drive = kProgramDrive;
  std::string name;  // upper case, backslash separated, no leading backslash; empty = root
};
std::optional<DosPath> SplitDosPath(std::string_view path);
bool IsValidDosName(std::string_view component);  // one 8.3 component, e.g. "INFO.TXT"
std::string UpperAscii(std::string_view text);

// File operations on DOS paths.
std::optional<std::string> DosReadFile(std::string_view path);
bool DosWriteFile(std::string_view path, std::string_view bytes);
// Replaces a whole file durably: the bytes go to a temporary file beside it (the same name with
// the extension $$$), are flushed to the disk and renamed over the file, and the folder is
// flushed. The new file keeps the old one's permission bits. On any failure the old file stays
// as it was and no temporary file remains.
bool DosReplaceFile(std::string_view dosPath, std::string_view bytes);
// The same without the flushes: after a failure or a signal the file is still the old one or the
// whole new one, never a part, but a power cut may lose it. For files that every build makes anew
// (the KAT files), where a flush each would cost several times what making them costs.
bool DosReplaceFileUnflushed(std::string_view dosPath, std::string_view bytes);
// Makes a file anew without the flushes: the old file is deleted first (a file renamed over
// another makes ext4 flush it at once), then the bytes are written under the temporary name and
// take the file's name, so that after a failure or a signal the file is the whole new one or
// missing, never a part. For the files every build makes anew (the KAT files). The same as
// DosDeleteFile then DosReplaceFileUnflushed, with the file looked up once.
bool DosRemakeFileUnflushed(std::string_view dosPath, std::string_view bytes);
bool DosAppendFile(std::string_view path, std::string_view bytes);
bool DosOverwriteAt(std::string_view path, std::uint64_t offset, std::string_view bytes);
bool DosDeleteFile(std::string_view path);
bool DosFileExists(std::string_view path);
std::optional<std::uint64_t> DosFileLength(std::string_view path);
// The cause of the last failed Dos* call in plain German (code page 437), e.g. "Datenträger
// voll" or "keine Schreibberechtigung".
std::string DosLastErrorText();
// Forgets the last cause, so that DosFailedSinceCleared tells whether the steps since then failed
// somewhere (a command whose output goes to a file, say).
void DosClearLastError();
bool DosFailedSinceCleared();
// Whether the last failure was a file that is not there at all (rather than one that is there
// but out of reach: a folder in its place, a link out of the drive, no read right).
bool DosLastErrorIsNotFound();
// A file of the program's own that must not outlive the run (a listing made for a while): it is
// removed on every way out, signals included, unless forgotten first. Returns the slot to
// forget, or -1 when it cannot be kept (then nothing removes it).
int DosRegisterTemporaryFile(std::string_view path);
void DosForgetTemporaryFile(int slot);

// A host file that a listing leaves out, and why: it cannot be read (no read permission, a link
// that leads nowhere or outside the drive, a pipe or device), another host file has the same
// DOS name (info.txt beside INFO.TXT: the listing shows that one, named in sameAs), or its name
// is no DOS 8.3 name (sommerangebot.txt, "neu datei.txt").
struct LeftOutFile {
  std::string hostName;  // as the host has it, UTF-8
  enum class Reason { kUnreadable, kSameDosName, kNotDosName };
  Reason reason = Reason::kUnreadable;
  std::string sameAs;  // for kSameDosName: the host name the listing shows, UTF-8
};
// The left-out host files of a DOS pattern ("C:\*.TXT"), sorted by host name. A DIR listing of
// the pattern shows exactly the other files; every file it shows can be opened.
std::vector<LeftOutFile> DosLeftOutFiles(std::string_view pattern);
// The reason in plain German (code page 437), e.g. "nicht lesbar".
std::string LeftOutReasonText(const LeftOutFile& file);

// Drive queries: whether a letter names a mounted drive, and whether that drive's root holds no
// file and no folder (false for a letter without a drive).
bool DosDriveMounted(char letter);
bool DosDriveEmpty(char letter);
// Takes every drive away; the current drive becomes C: again.
void UnmountAllDrives();

char CurrentDrive();
// Makes the drive of the first character current if it is a letter; otherwise nothing happens.
void SelectDrive(std::string_view drive);
// Free bytes on the current drive, as a 32-bit number.
std::uint32_t FreeDiskSpace();

// How many more files the program could open now (its free file handles), as far as the host
// tells; for a caller that would hold a few files open ahead of their turn.
int DosFreeFileHandles();

// Reads a text file line by line by the DOS rules: a line ends at CR, a LF right after the CR
// belongs to the line end, a lone LF is part of the line, Ctrl-Z (26) ends the data. Streams from
// host files, so a huge file costs a buffer, not its size.
class DosTextReader {
 public:
  // Bytes behind a piece of ReadLineBytes that may be read (what they hold is undefined), so
  // that a caller can load whole blocks.
  static constexpr std::size_t kReadAhead = 256;
  // How lines end: by the DOS rules, or each at a LF (a text written on Linux, which holds no CR).
  enum class LineEnds { kDos, kLinux };

  DosTextReader() = default;
  ~DosTextReader();
  DosTextReader(const DosTextReader&) = delete;
  DosTextReader& operator=(const DosTextReader&) = delete;
  bool Open(std::string_view path);
  bool IsOpen() const { return open_; }
  // True when reading the file failed after it was opened (the data then end early; the cause
  // is in DosLastErrorText).
  bool ReadFailed() const { return readFailed_; }
  // For a reader that another thread reads: a read error is kept rather than recorded as the
  // last DOS error at once, until the owner's thread records it with RecordReadError.
  void KeepReadErrors() { keepReadErrors_ = true; }
  void RecordReadError();
  bool AtEnd();
  // The next line, of which at most maxBytes are kept (the rest of the line is read and dropped).
  bool ReadLine(std::string& line, std::size_t maxBytes = std::string::npos);
  // The next line's bytes as they stand in the file, without the line end, in place: in one piece,
  // or in several when the line goes on beyond the bytes at hand. Gives the next piece and
  // whether the line ends with it; false at the end of the data, where no line begins. A piece
  // stays valid until the next call.
  bool ReadLineBytes(std::string_view& piece, bool& lineEnds);
  // The next stretch of the file's bytes as they lie (no line rule, Ctrl-Z included), at most a
  // block; empty at the end of the file. For a look at the whole text before its lines are read.
  std::string_view ReadBytes();
  // Back to the first byte, the DOS line rules in force again. False when the file is not open.
  bool Rewind();
  // Whether the host file's size or modification time differs now from when it was opened or
  // last rewound (another program wrote it meanwhile); false for a file read whole at opening.
  bool ChangedWhileRead() const;
  // Back to the first byte with every byte read from the host file anew (nothing kept from the
  // last reading); false for a file read whole at opening.
  bool ReadAgain();
  void SetLineEnds(LineEnds ends) { lineEnd_ = ends == LineEnds::kDos ? '\r' : '\n'; }
  void Close();

 private:
  static constexpr std::size_t kBlockBytes = 1 << 16;
  int Peek();
  bool Fill();
  bool ReadBlock();
  void FindDataEnd();
  bool open_ = false;
  bool ended_ = false;
  bool readFailed_ = false;
  bool keepReadErrors_ = false;
  int readError_ = 0;        // the cause of a read error that was kept
  bool lastBlock_ = false;   // a Ctrl-Z ends the data in the bytes at hand
  bool firstBlock_ = false;  // the bytes at hand are the file's first block
  unsigned blocksRead_ = 0;  // since the file was opened or rewound
  bool inLine_ = false;      // a piece of an unfinished line was given
  bool skipLf_ = false;      // a CR ended the bytes at hand: a LF first in the next ones is its
  int file_ = -1;
  std::int64_t openedSize_ = 0;  // the host file's size and modification time at the opening
  std::int64_t openedTimeNs_ = 0;
  std::unique_ptr<char[]> block_;  // read buffer for host files, with kReadAhead bytes behind
  std::string memory_;             // whole content for drives without a host file, likewise
  bool fromMemory_ = false;
  // The bytes at hand: data_[0, size_); those of lines end at lineSize_ (a Ctrl-Z or size_);
  // position_ is where reading stands.
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t lineSize_ = 0;
  std::size_t position_ = 0;
  char lineEnd_ = '\r';  // CR, after which a LF belongs to the line end; or LF alone
};
