#pragma once
// The KAT record encoder: one line of a dealer's text as it is stored in a KAT file.
//
// A record is the line's cleaned text: the line without the bytes 0 to 8, 10 to 31 and 255 (the
// TAB stays), of which the first 80 bytes are taken, each TAB expanded to the next of the stops
// 9, 17, 25, ..., cut to 80 columns, trailing blanks dropped; then run-length shortened and
// followed by the terminator 255.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t kKatColumns = 80;
// The longest code of one record, with its terminator.
constexpr std::size_t kKatRecordMaxBytes = kKatColumns + 1;
// Room that AppendKatRecord may write behind the record's code: it copies a row's width at once.
constexpr std::size_t kKatRecordSlack = 2 * kKatColumns;

// Bytes that stay in a record: everything but 0 to 8, 10 to 31 and 255.
extern const std::array<bool, 256> kKeptBytes;

// One line on its way to a record: the bytes kept of it (at most 80) and the room the encoder
// works in. Both buffers reach beyond the 80 columns and start defined, so that the encoder can
// read and copy whole blocks. Made once and reused for every line.
struct KatLine {
  static constexpr std::size_t kRoom = 2 * kKatColumns + 32;
  alignas(16) char kept[kRoom] = {};
  alignas(16) char row[kRoom] = {};  // the line with its TABs expanded
  std::size_t keptBytes = 0;
};

// Writes the record of line (its kept bytes) at out, which has room for kKatRecordMaxBytes +
// kKatRecordSlack bytes; returns the end of the record.
char* AppendKatRecord(char* out, KatLine& line);
// The record of one line of a source file, as it is stored.
std::string KatRecord(std::string_view line);
