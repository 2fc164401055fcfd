#pragma once
// The dealer's texts as the conversion reads them. A text written the DOS way (code page 437, CR
// LF) is read by the DOS line rules exactly as ever. A text written on Linux is read as it was
// written: one that is valid UTF-8 as a whole and holds a character beyond ASCII is UTF-8 (a
// leading byte-order mark is dropped) and is turned into code page 437 line by line, before the
// conversion cleans it; one that holds no CR at all has its lines ended by LF. A real code page
// 437 text is in practice never valid UTF-8: its umlauts and box characters are lone bytes of
// 0x80 and above (ü 0x81, ä 0x84, ö 0x94, ═ 0xCD), which UTF-8 never has alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue_build/latin_text.h"
#include "platform/dos/dos.h"

struct SourceTextKind {
  bool utf8 = false;               // valid UTF-8 with at least one character beyond ASCII
  bool byteOrderMark = false;      // a UTF-8 text that begins with U+FEFF
  bool onlyByteOrderMark = false;  // ... and holds nothing else: an empty text, of no lines
  bool linuxLines = false;         // no CR at all: each LF ends a line
  // Not UTF-8, but written as UTF-8 all the same: it holds a German letter, €, „ “ or – in
  // UTF-8 before its first broken byte or within kStrayByteReach bytes after it (a Latin-1 byte
  // typed into a UTF-8 text). Its line, counted by LF from 1; 0 for any other text. A code page
  // 437 text would need "├ä", "├╝", "Γé¼" or the like to be taken for one.
  std::uint64_t strayByteLine = 0;
  // Neither UTF-8 nor written as UTF-8, and weighed as Latin-1 or Windows-1252 (LatinWeigher):
  // its lines are turned into code page 437 as a UTF-8 text's are.
  LatinKind latin = LatinKind::kNone;
};

// Looks at the text's data (up to a Ctrl-Z, where it ends) in pieces as they come, and tells what
// kind it is. Stops as soon as the answer is plain: a CR and a byte that is no UTF-8 make a DOS
// text, which is most often known within its first line.
class SourceTextCheck {
 public:
  static constexpr std::uint64_t kStrayByteReach = 4096;
  // Takes the next bytes of the file; false once nothing more is to be learnt from the rest.
  bool Take(std::string_view bytes);
  SourceTextKind Kind() const;
  // A byte that is no UTF-8 was seen (so the text has bytes of 0x80 and above).
  bool SawBrokenByte() const { return !valid_ || pendingBytes_ != 0; }

 private:
  void TakeData(std::string_view bytes);
  // The byte at bytes[at] is no UTF-8.
  void Broken(std::string_view bytes, std::size_t at);
  // Looks for the UTF-8 form of a German letter in bytes, which follow the bytes taken so far.
  void LookForUtf8Letters(std::string_view bytes);
  bool Settled() const;
  bool ended_ = false;  // a Ctrl-Z was seen
  bool carriageReturn_ = false;
  bool valid_ = true;
  bool beyondAscii_ = false;
  bool byteOrderMark_ = false;
  std::uint64_t offset_ = 0;     // bytes of data taken so far
  std::uint64_t lineFeeds_ = 0;  // before the first broken byte
  std::uint64_t brokenAt_ = 0;   // offset of the first broken byte, once valid_ is false
  std::uint64_t brokenLine_ = 0;
  bool utf8Letters_ = false;         // a German letter in UTF-8 was seen
  unsigned char lastBytes_[2] = {};  // the last two bytes taken, for a letter cut between pieces
  char pending_[4] = {};             // a sequence cut off by the end of the bytes taken
  std::size_t pendingBytes_ = 0;
};

// The LFs in bytes; most lines hold none, and memchr tells that fastest.
inline std::size_t CountLineFeeds(std::string_view bytes) {
  std::size_t count = 0;
  const char* at = bytes.data();
  const char* end = at + bytes.size();
  while (at < end) {
    at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (!at) break;
    ++count;
    ++at;
  }
  return count;
}

// Which bytes of a line a reader keeps.
struct LineFilter {
  explicit LineFilter(const std::array<bool, 256>& keepBytes) : keep(keepBytes) {}
  std::array<bool, 256> keep;
};

// Reads a whole open source once to learn its kind (SourceTextCheck), then rewinds it.
SourceTextKind ExamineSourceText(DosTextReader& source);

// The lines of an open source for the conversion, by the source's kind, in code page 437.
class SourceTextReader {
 public:
  // Room that ReadLineInto may write into behind the maxKept bytes it keeps.
  static constexpr std::size_t kSlackBytes = 16;

  // Examines source and reads its lines from then on; source stays the caller's and open.
  void Start(DosTextReader& source);
  // The next line as DosTextReader::ReadLineBytes gives it, for the KAT record encoder. A line
  // of a UTF-8 text comes in code page 437, as far as a record can keep it (80 characters), in
  // one piece with DosTextReader::kReadAhead readable bytes behind it.
  bool ReadLineBytes(std::string_view& piece, bool& lineEnds) {
    if (Converts()) return ReadUtf8LineBytes(piece, lineEnds);
    if (!source_->ReadLineBytes(piece, lineEnds)) return false;
    loneLineFeeds_ += CountLineFeeds(piece);
    return true;
  }
  // At most maxKept kept bytes of the next line into out (room for maxKept + kSlackBytes), or
  // nothing at the end of the data. filter must keep every printable byte (32 to 254).
  std::optional<std::size_t> ReadLineInto(char* out, std::size_t maxKept, const LineFilter& filter);
  // The whole next line in code page 437 (converted from UTF-8 or Latin), without the bytes a
  // record drops (TAB stays), at most maxBytes of them; false at the end of the data. The rest
  // of a line longer than that is read and dropped.
  bool ReadWholeLine(std::string& line, std::size_t maxBytes);
  // Whether the lines are turned into code page 437 (a UTF-8 or a Latin text).
  bool Converts() const { return kind_.utf8 || kind_.latin != LatinKind::kNone; }
  const SourceTextKind& Kind() const { return kind_; }
  // Characters of a UTF-8 or Latin text that code page 437 lacks and that became stand-ins or '?', in
  // the lines read so far (as far as they are kept).
  std::size_t ReplacedCharacters() const { return replaced_; }
  // LFs inside the lines read so far: in a text with CR, a LF alone ends no line, so each joins
  // two lines into one record (and what lies beyond 80 characters is lost).
  std::size_t LoneLineFeeds() const { return loneLineFeeds_; }

 private:
  bool ReadUtf8LineBytes(std::string_view& piece, bool& lineEnds);
  // The code page 437 form of the UTF-8 line in raw_[0, rawBytes), as far as maxKept characters.
  std::string_view ConvertUtf8Line(std::size_t rawBytes, std::size_t maxKept);
  DosTextReader* source_ = nullptr;
  SourceTextKind kind_;
  bool firstLine_ = true;
  std::size_t replaced_ = 0;
  std::size_t loneLineFeeds_ = 0;
  std::string raw_;        // room for a line's kept bytes (UTF-8 in a UTF-8 text)
  std::string converted_;  // the same in code page 437
  std::string pieceRoom_;  // the line handed out, with room behind it for the encoder
};
