/*
 * Turns the lines of texts into scripts that a browser can load: the lines in chunks, each text's
 * words with their line numbers, and the words of all texts in parts. A TextIndex takes one text
 * through Begin, AddLine for each line in rising order, and End, which sorts what TextWords
 * gathered and leaves the counts. WordIndex takes these counts in AddText, and Finish cuts the
 * merged words into parts and writes the list of texts last. The file names come from the version
 * and the numbers alone, so NameFilesOf can list a text's files without its TextIndex, given the
 * same line count.
 */
#include "web/web_search_index.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "platform/text/cp437.h"
#include "web/web_escape.h"

namespace {

// A longer word is cut to its first 40 bytes, neither split nor dropped. SearchWords and
// TextIndex::AddLine must cut alike, and AddLine's stack buffer has this size.
constexpr std::size_t kLongestWord = 40;

// Each byte folded to the small letter the index keeps, 0 for a byte that is no part of a word.
const std::array<unsigned char, 256>& FoldTable() {
  // Built at the first call; the language makes that first call safe when helper threads reach it
  // together.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> fold{};
    for (int b = '0'; b <= '9'; ++b) fold[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    for (int b = 'a'; b <= 'z'; ++b) fold[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    for (int b = 'A'; b <= 'Z'; ++b)
      fold[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b - 'A' + 'a');
    // The letters of code page 437: 128 to 154 and 160 to 165, and the sharp s.
    for (int b = 128; b <= 154; ++b) fold[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    for (int b = 160; b <= 165; ++b) fold[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    fold[225] = 225;
    // Overwrites the identity entries set above, so this must come after the ranges: byte 142 then
    // folds to 132, as 132 itself does, and both spellings give one word.
    const std::pair<int, int> kCapitals[] = {{128, 135}, {142, 132}, {143, 134}, {144, 130},
                                             {146, 145}, {153, 148}, {154, 129}, {165, 164}};
    for (auto [capital, small] : kCapitals)
      fold[static_cast<std::size_t>(capital)] = static_cast<unsigned char>(small);
    return fold;
  }();
  return table;
}

void AppendBase36(std::string& out, std::uint32_t value) {
  // Seven digits hold the largest 32-bit value, as 36 to the 7th is above 2 to the 32nd.
  char digits[8];
  int count = 0;
  // The digits come lowest first and are appended backwards: 71 gives z, then 1, and is written as
  // "1z". The body runs once even for 0, which gives "0".
  do {
    std::uint32_t digit = value % 36;
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    value /= 36;
  } while (value);
  while (count) out += digits[--count];
}

// The key of a word's part: the hex of the UTF-8 of its first two letters.
std::string KeyOf(std::string_view word) {
  // Two letters are two bytes in code page 437 but may be more in UTF-8, so keys differ in length:
  // "ab" gives 6162, while a word starting with an umlaut and b gives six hex digits.
  std::string utf8 = Cp437ToUtf8(word.substr(0, 2));
  std::string key;
  char hex[4];
  // Unsigned, so that a byte above 127 prints as two digits and fits the four-byte buffer; a
  // negative char would be widened to eight.
  for (unsigned char c : utf8) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    key += hex;
  }
  return key;
}

}  // namespace

std::string SearchIndexName(const std::string& version) {
  return "suchindex-" + version + ".js";
}

std::string NewSearchIndexVersion() {
  // The time in milliseconds, and a count for two exports of one process in the same one.
  static std::uint32_t count = 0;
  // The count is added to the time, not appended: each call adds one more than the last, so the
  // sum still moves on when the clock shows the same millisecond.
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::string version;
  AppendBase36(version, static_cast<std::uint32_t>(
                            std::chrono::duration_cast<std::chrono::milliseconds>(now).count() &
                            0xffffffffu) + count++);
  return version;
}

std::vector<std::string> SearchWords(std::string_view cp437Line) {
  const auto& fold = FoldTable();
  std::vector<std::string> words;
  std::string word;
  // Runs one step past the end, where a 0 stands for a separator, so a word at the end of the line
  // is closed too. "A4-Format x" gives "a4" and "format"; the single x is dropped.
  for (std::size_t i = 0; i <= cp437Line.size(); ++i) {
    unsigned char folded = i < cp437Line.size() ? fold[static_cast<unsigned char>(cp437Line[i])] : 0;
    if (folded) {
      if (word.size() < kLongestWord) word += static_cast<char>(folded);
      continue;
    }
    if (word.size() >= 2) words.push_back(word);
    word.clear();
  }
  return words;
}

void TextWords::Clear() {
  // The number of slots must stay a power of two, because positions are found with size - 1 as a
  // mask; Grow keeps this by doubling.
  slots_.assign(4096, Slot{});
  bytes_.clear();
  words_.clear();
  lists_.clear();
}

void TextWords::Grow() {
  // The slots carry their hashes, so they can be placed again without reading the words. No two
  // are equal, so the first free slot will do.
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.word == ~std::uint32_t{0}) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].word != ~std::uint32_t{0}) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

// The returned list is only good until the next call, since a new word may move lists_ in memory.
std::vector<std::uint32_t>& TextWords::LinesOf(std::string_view word, std::uint64_t hash) {
  if (slots_.empty()) Clear();
  const std::size_t mask = slots_.size() - 1;
  // The search ends at a free slot, and there is always one: the table is at most half full.
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.word == ~std::uint32_t{0}) {
      slot.hash = hash;
      slot.word = static_cast<std::uint32_t>(lists_.size());
      words_.emplace_back(static_cast<std::uint32_t>(bytes_.size()),
                          static_cast<std::uint32_t>(word.size()));
      bytes_.append(word);
      lists_.emplace_back();
      std::vector<std::uint32_t>& lines = lists_.back();
      // The 2049th word makes 4096 slots grow to 8192. Grow replaces slots_ and leaves lists_
      // alone, so `lines` stays valid where `slot` does not.
      if (lists_.size() * 2 > slots_.size()) Grow();
      return lines;
    }
    if (slot.hash == hash && Word(slot.word) == word) return lists_[slot.word];
  }
}

namespace {

std::string IndexFileName(const std::string& version, const char* what) {
  return "suchindex-" + version + "-" + what + ".js";
}
std::string ChunkName(const std::string& version, int file, int chunk) {
  char what[32];
  std::snprintf(what, sizeof what, "z-%03d-%d", file, chunk);
  return IndexFileName(version, what);
}
std::string PlacesName(const std::string& version, int file) {
  char what[16];
  std::snprintf(what, sizeof what, "p-%03d", file);
  return IndexFileName(version, what);
}

}  // namespace

void WordIndex::NameFilesOf(int file, std::size_t lines) {
  // Rounds up, with at least one chunk because Begin opens one even for a text without lines: 1000
  // lines give one chunk, 1001 give two.
  int chunks = static_cast<int>(std::max<std::size_t>(1, (lines + kWebSearchChunkLines - 1) /
                                                            kWebSearchChunkLines));
  for (int chunk = 1; chunk <= chunks; ++chunk) written_.push_back(ChunkName(version_, file, chunk));
  written_.push_back(PlacesName(version_, file));
}

void WordIndex::AddText(const WebText& text, const TextIndex& words) {
  std::string title;
  AppendScript(title, text.title);
  texts_.emplace_back(text.file, std::move(title));
  const std::string prefix = std::to_string(text.file) + ":";
  // A word found in 2 lines of text 3 and 5 lines of text 7 becomes "3:2,7:5,"; Finish takes off
  // the last comma.
  for (const auto& [word, count] : words.Counts()) {
    std::string& texts = words_[word];
    texts += prefix;
    texts += std::to_string(count);
    texts += ',';
  }
}

bool TextIndex::Begin(int file) {
  file_ = file;
  lines_.Clear();
  // The counts of the text before are lost here, so AddText must have read them by then.
  counts_.clear();
  chunk_number_ = 0;
  return StartChunk();
}

bool TextIndex::StartChunk() {
  ++chunk_number_;
  chunkLines_ = 0;
  buffer_ = "VELKORA_ZEILEN(" + std::to_string(file_) + "," + std::to_string(chunk_number_) + ",[";
  return site_.Create(ChunkName(version_, file_, chunk_number_), chunk_);
}

bool TextIndex::EndChunk() {
  buffer_ += "]);\n";
  bool written = chunk_.Write(buffer_) && chunk_.Close();
  buffer_.clear();
  return written;
}

bool TextIndex::AddLine(std::size_t index, std::string_view line) {
  // A full chunk is closed only when another line arrives, so 1000 lines leave no empty second
  // chunk, as NameFilesOf expects.
  if (chunkLines_ == kWebSearchChunkLines && (!EndChunk() || !StartChunk())) return false;
  // The words of the line, each line once per word.
  // Folded and hashed (FNV-1a) in one pass over the bytes.
  const auto& fold = FoldTable();
  const auto number = static_cast<std::uint32_t>(index + 1);
  char word[kLongestWord];
  std::size_t length = 0;
  std::uint64_t hash = 0xcbf29ce484222325u;
  bool hasWords = false;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    unsigned char folded = i < line.size() ? fold[static_cast<unsigned char>(line[i])] : 0;
    if (folded) {
      // Bytes past the limit enter neither the word nor the hash, so two long words with the same
      // first 40 bytes are one entry.
      if (length < kLongestWord) {
        word[length++] = static_cast<char>(folded);
        hash = (hash ^ folded) * 0x100000001b3u;
      }
      continue;
    }
    if (length >= 2) {
      hasWords = true;
      std::vector<std::uint32_t>& at = lines_.LinesOf(std::string_view(word, length), hash);
      // Lines come in rising order, so a look at the last number is enough to keep out a repeat;
      // End relies on this order for its distances.
      if (at.empty() || at.back() != number) at.push_back(number);
    }
    length = 0;
    hash = 0xcbf29ce484222325u;
  }
  // The line as the hits show it: a line without words is never one, and the list shows the
  // rest without the spaces at its ends, a run of spaces as one.
  buffer_ += chunkLines_++ ? ",\"" : "\"";
  if (hasWords) {
    compact_.clear();
    // "  Bett   rot " becomes "Bett rot": the space is added only if another word follows. Without
    // a further space, the length passed to substr runs past the end and is cut there.
    for (std::size_t at = line.find_first_not_of(' '); at != std::string_view::npos;) {
      std::size_t space = line.find(' ', at);
      compact_.append(line.substr(at, space - at));
      at = space == std::string_view::npos ? space : line.find_first_not_of(' ', space);
      if (at != std::string_view::npos) compact_ += ' ';
    }
    AppendScript(buffer_, compact_);
  }
  buffer_ += '"';
  if (buffer_.size() >= (1u << 16)) {
    if (!chunk_.Write(buffer_)) return false;
    buffer_.clear();
  }
  return true;
}

bool TextIndex::End() {
  if (!EndChunk()) return false;
  std::vector<std::size_t> sorted(lines_.Size());
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
  std::sort(sorted.begin(), sorted.end(),
            [&](std::size_t a, std::size_t b) { return lines_.Word(a) < lines_.Word(b); });
  std::string out = "VELKORA_STELLEN(" + std::to_string(file_) + ",{";
  bool first = true;
  counts_.reserve(sorted.size());
  for (std::size_t entry : sorted) {
    const std::vector<std::uint32_t>& at = lines_.Lines(entry);
    out += first ? "\"" : ",\"";
    first = false;
    AppendScript(out, lines_.Word(entry));
    out += "\":\"";
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
      if (i) out += ',';
      AppendBase36(out, at[i] - previous);  // the distance to the line before
      previous = at[i];
    }
    out += '"';
    counts_.emplace_back(lines_.Word(entry), static_cast<std::uint32_t>(at.size()));
  }
  out += "});\n";
  lines_.Clear();
  return site_.WriteFile(PlacesName(version_, file_), out);
}

bool WordIndex::Finish() {
  // Words of neighbouring keys share a part up to kPartBytes, so that a small catalogue has few
  // parts and a query still loads little; the list of texts names each part's keys.
  constexpr std::size_t kPartBytes = 64 * 1024;
  std::vector<std::vector<std::string>> partKeys;
  std::string part, key;
  auto flush = [&]() {
    if (part.empty()) return true;
    part += "});\n";
    // partKeys already has the entry of the part being written, so the first part is w-1 and its
    // keys stand first in the list of texts.
    std::string name = IndexFileName(version_, ("w-" + std::to_string(partKeys.size())).c_str());
    written_.push_back(name);
    bool ok = site_.WriteFile(name, part);
    part.clear();
    return ok;
  };
  for (auto& [word, texts] : words_) {
    std::string wordKey = KeyOf(word);
    if (wordKey != key) {
      // The size is looked at only when the key changes, so a key never spans two parts, though a
      // part may grow past kPartBytes. The map's byte order keeps words with the same first two
      // letters together.
      if (part.size() >= kPartBytes && !flush()) return false;
      key = wordKey;
      if (part.empty()) {
        partKeys.emplace_back();
        part = "VELKORA_WORTE(" + std::to_string(partKeys.size()) + ",{";
      } else {
        part += ',';
      }
      partKeys.back().push_back(key);
    } else {
      part += ',';
    }
    part += '"';
    AppendScript(part, word);
    // This changes words_ itself, so Finish can run only once.
    texts.pop_back();  // the last comma
    part += "\":\"" + texts + "\"";
  }
  if (!flush()) return false;
  std::vector<std::string> keys;
  for (const std::vector<std::string>& inPart : partKeys) {
    std::string list;
    for (const std::string& one : inPart) list += (list.empty() ? "\"" : ",\"") + one + "\"";
    keys.push_back("[" + list + "]");
  }
  std::string out = "VELKORA_INDEX({t:[";
  for (std::size_t i = 0; i < texts_.size(); ++i)
    out += (i ? ",[" : "[") + std::to_string(texts_[i].first) + ",\"" + texts_[i].second + "\"]";
  out += "],w:[";
  for (std::size_t i = 0; i < keys.size(); ++i) out += (i ? "," : "") + keys[i];
  out += "],n:" + std::to_string(kWebSearchChunkLines) + "});\n";
  written_.push_back(SearchIndexName(version_));
  return site_.WriteFile(SearchIndexName(version_), out);
}
