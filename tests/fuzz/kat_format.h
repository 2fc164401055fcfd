#pragma once
// The KAT record rules, checked from outside the encoder: a strict left-to-right reader that says
// whether a record is well formed and what text it stands for.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The text of one KAT record (without its terminator), or nothing when the record breaks a rule:
// a byte 0 or 1, a 255 inside, a count without its character, a repeated character below 32, a
// long run count outside 32 to 80, a text over 80 characters or ending in a blank.
inline std::optional<std::string> ReadKatRecord(std::string_view record) {
  std::string text;
  std::size_t i = 0;
  auto isCharacter = [](unsigned char c) { return c >= 32 && c <= 254; };
  while (i < record.size()) {
    auto byte = static_cast<unsigned char>(record[i]);
    if (byte == 0 || byte == 1 || byte == 255) return std::nullopt;
    if (byte == 2) {
      if (i + 2 >= record.size()) return std::nullopt;
      auto count = static_cast<unsigned char>(record[i + 1]);
      auto c = static_cast<unsigned char>(record[i + 2]);
      if (count < 32 || count > 80 || !isCharacter(c)) return std::nullopt;
      text.append(count, static_cast<char>(c));
      i += 3;
    } else if (byte <= 31) {
      if (i + 1 >= record.size()) return std::nullopt;
      auto c = static_cast<unsigned char>(record[i + 1]);
      if (!isCharacter(c)) return std::nullopt;
      text.append(byte, static_cast<char>(c));
      i += 2;
    } else {
      text += static_cast<char>(byte);
      ++i;
    }
  }
  if (text.size() > 80 || (!text.empty() && text.back() == ' ')) return std::nullopt;
  return text;
}

// What a source line becomes, computed the plain way: at most 80 bytes left after dropping 0 to 8,
// 10 to 31 and 255; TABs to the stops 9, 17, 25, ...; cut to 80 columns; trailing blanks dropped.
inline std::string CleanedLine(std::string_view line) {
  std::string kept;
  for (char c : line) {
    auto byte = static_cast<unsigned char>(c);
    if (kept.size() == 80) break;
    if (byte == 9 || (byte >= 32 && byte != 255)) kept += c;
  }
  std::string row;
  for (char c : kept) {
    if (c == '\t') {
      row.append(8 - row.size() % 8, ' ');
    } else {
      row += c;
    }
  }
  if (row.size() > 80) row.resize(80);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}
