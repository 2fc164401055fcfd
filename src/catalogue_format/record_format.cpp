/*
 * Builds the bytes of records, lists, numbers and amounts, replacing or clamping whatever would
 * collide with a separator.
 */
#include "catalogue_format/record_format.h"

#include <algorithm>

#include "platform/text/runtime.h"

void AppendRecord(std::string& file, std::string_view content) {
  std::size_t start = file.size();
  file += content;
  // Starts at the appended part, so the terminators of earlier records in file survive.
  std::replace(file.begin() + static_cast<std::ptrdiff_t>(start), file.end(), kRecordEnd, ' ');
  file += kRecordEnd;
}

std::string ListEntryText(std::string_view text) {
  std::string entry(text);
  std::replace(entry.begin(), entry.end(), '|', ' ');
  return entry;
}

void AppendListEntry(std::string& list, std::initializer_list<std::string_view> parts) {
  std::size_t start = list.size();
  for (std::string_view part : parts) list += part;
  // Runs before the closing "|" is added and only over the new entry; the bars of earlier entries
  // stay.
  std::replace(list.begin() + static_cast<std::ptrdiff_t>(start), list.end(), '|', ' ');
  list += '|';
}

char NumberByte(long long value) {
  // 300 becomes 254 and -5 becomes 0.
  return static_cast<char>(static_cast<unsigned char>(std::clamp(value, 0LL, 254LL)));
}

std::string AmountBytes(std::string_view amount) {
  std::size_t point = amount.find('.');
  std::size_t split = point == std::string_view::npos ? 0 : point + 1;
  // " 1.50" is split into " 1." and "50", giving the bytes 1 and 50.
  return {NumberByte(TruncatedValueOfText(amount.substr(0, split))),
          NumberByte(TruncatedValueOfText(amount.substr(split)))};
}

std::string FixedWidth(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}
