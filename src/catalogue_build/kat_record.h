#pragma once
// The KAT record encoder: one line of a dealer's text as it is stored in a KAT file.
//
// A record is the line's cleaned text: the line without the bytes 0 to 8, 10 to 31 and 255 (the
// TAB stays), of which the first 80 bytes are taken, each TAB expanded to the next of the stops
// 9, 17, 25, ..., cut to 80 columns, trailing blanks dropped; then run-length shortened and
// followed by the terminator 255.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kKatColumns = 80;
// The longest code of one record, with its terminator.
constexpr std::size_t kKatRecordMaxBytes = kKatColumns + 1;
// Room that the encoder may write behind a record's code: it copies a row's width at once.
constexpr std::size_t kKatRecordSlack = 2 * kKatColumns;
// Bytes behind a line that the encoder may read (what they hold does not matter): it loads and
// copies whole blocks.
constexpr std::size_t kKatReadAhead = 2 * kKatColumns;

// Whether a byte stays in a record: everything but 0 to 8, 10 to 31 and 255.
constexpr bool IsKeptByte(unsigned char byte) {
  return byte == 9 || (byte >= 32 && byte != 255);
}

// The encoder's working room: the bytes kept of a line that comes in pieces, and the row of a
// line with its TABs expanded. Both reach beyond the 80 columns and start defined, so that the
// encoder can read and copy whole blocks. Made once and reused for every line.
struct KatLine {
  static constexpr std::size_t kRoom = kKatColumns + kKatReadAhead + 32;
  alignas(16) char kept[kRoom] = {};
  alignas(16) char row[kRoom] = {};
  std::size_t keptBytes = 0;

  void Clear() { keptBytes = 0; }
  // Keeps the bytes of the next piece of the line that stay in a record; false once 80 are
  // kept, when the rest of the line no longer matters.
  bool Take(std::string_view piece);
};

// The ways the encoder makes a record's bit masks: byte by byte, or 16 bytes at a time. Both give
// the same bytes; the plain one is the reference. (32 bytes at a time with AVX2 was tried: the
// conversion was no faster, its time lies in the runs, the TABs and the file calls.)
enum class KatPath { kPlain, kSse2 };
// Those of this build, the fastest last.
std::vector<KatPath> AvailableKatPaths();
KatPath FastestKatPath();
// The encoder takes the fastest path unless a test or a benchmark selects another one (false
// when this build does not have it).
KatPath CurrentKatPath();
bool SelectKatPath(KatPath path);

// Writes the record of a line at out, which has room for kKatRecordMaxBytes + kKatRecordSlack
// bytes, and returns its end. line: the whole line as read, with kKatReadAhead readable bytes
// behind it; work: the room to work in.
char* AppendKatRecord(char* out, std::string_view line, KatLine& work);
// The same for a line gathered with Take.
char* AppendKatRecord(char* out, KatLine& gathered);
// The record of one line of a source file, as it is stored.
std::string KatRecord(std::string_view line);
