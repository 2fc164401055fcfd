#include "catalogue_build/source_text.h"

#include <algorithm>
#include <cstring>

#include "catalogue_build/kat_record.h"
#include "platform/text/cp437_stand_ins.h"
#include "platform/text/utf8.h"

namespace {

constexpr char kDataEnd = 26;  // Ctrl-Z
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A DOS text is usually known within its first line: the check takes a file in pieces of this
// size, so that it reads little more than that before it stops.
constexpr std::size_t kCheckPieceBytes = 4096;

// How many bytes at the start of p[0, n) are ASCII, eight at a time.
std::size_t AsciiPrefix(const char* p, std::size_t n) {
  std::size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + at, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  while (at < n && static_cast<unsigned char>(p[at]) < 0x80) ++at;
  return at;
}

// Gathers the line whose first piece is given from source: the bytes that keep keeps, at most
// cap of them, into room, which grows to cap + 1 bytes once. Returns how many were kept. The rest
// of the line is read and dropped. Counts the LFs of the whole line into lineFeeds.
template <typename Keep>
std::size_t GatherLine(DosTextReader& source, std::string_view piece, bool lineEnds,
                       std::size_t cap, Keep keep, std::string& room, std::size_t& lineFeeds) {
  if (room.size() < cap + 1) room.resize(cap + 1);
  char* out = room.data();
  std::size_t kept = 0;
  for (;;) {
    lineFeeds += CountLineFeeds(piece);
    // Each byte is stored and counted only when kept; the byte behind the cap is room for that.
    for (std::size_t i = 0; i < piece.size() && kept < cap; ++i) {
      out[kept] = piece[i];
      kept += keep(static_cast<unsigned char>(piece[i])) ? 1 : 0;
    }
    if (lineEnds || !source.ReadLineBytes(piece, lineEnds)) break;
  }
  return kept;
}

// The German letters, € and the typographic marks of a German text, in UTF-8: what a text written
// as UTF-8 holds and a code page 437 text in practice never does ("├ä", "Γé¼").
bool IsUtf8Letter(unsigned char lead, unsigned char second, unsigned char third) {
  if (lead == 0xC3) {
    for (int letter : {0x84, 0x96, 0x9C, 0x9F, 0xA4, 0xB6, 0xBC})
      if (second == letter) return true;
    return false;
  }
  if (lead != 0xE2) return false;
  if (second == 0x82) return third == 0xAC;                                    // €
  return second == 0x80 && (third == 0x9E || third == 0x9C || third == 0x93);  // „ “ –
}

bool IsGermanLetter(char32_t codePoint) {
  for (char32_t letter : {0xC4, 0xD6, 0xDC, 0xDF, 0xE4, 0xF6, 0xFC, 0x20AC, 0x201E, 0x201C, 0x2013})
    if (codePoint == letter) return true;
  return false;
}

}  // namespace

bool SourceTextCheck::Take(std::string_view bytes) {
  if (ended_) return false;
  std::size_t end = bytes.find(kDataEnd);
  if (end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
    ended_ = true;
  }
  if (!carriageReturn_ && bytes.find('\r') != std::string_view::npos) carriageReturn_ = true;
  if (valid_) {
    TakeData(bytes);
    if (valid_)
      lineFeeds_ += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  } else if (!utf8Letters_ && offset_ < brokenAt_ + kStrayByteReach) {
    LookForUtf8Letters(bytes.substr(0, brokenAt_ + kStrayByteReach - offset_));
  }
  if (!bytes.empty()) {
    lastBytes_[0] =
        bytes.size() >= 2 ? static_cast<unsigned char>(bytes[bytes.size() - 2]) : lastBytes_[1];
    lastBytes_[1] = static_cast<unsigned char>(bytes.back());
  }
  offset_ += bytes.size();
  return !ended_ && !Settled();
}

// A DOS text is settled once it has a CR and a broken byte, and it is known whether a UTF-8
// letter lies near that byte.
bool SourceTextCheck::Settled() const {
  return carriageReturn_ && !valid_ && (utf8Letters_ || offset_ >= brokenAt_ + kStrayByteReach);
}

void SourceTextCheck::LookForUtf8Letters(std::string_view bytes) {
  auto at = [&](std::size_t i) -> unsigned char {
    // Index 0 and 1 are the last two bytes taken before.
    return i < 2 ? lastBytes_[i] : static_cast<unsigned char>(bytes[i - 2]);
  };
  // The letters that begin among the last two bytes, then those that begin in bytes.
  for (std::size_t i = 0; i < 2 && i <= bytes.size(); ++i) {
    unsigned char third = i + 2 < bytes.size() + 2 ? at(i + 2) : 0;
    if (IsUtf8Letter(at(i), at(i + 1), third)) {
      utf8Letters_ = true;
      return;
    }
  }
  // Each letter begins with C3 or E2: the two are looked for with memchr, one after the other.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (int lead : {0xC3, 0xE2}) {
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const void* found = std::memchr(p + i, lead, n - 1 - i);
      if (!found) break;
      i = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - p);
      if (IsUtf8Letter(p[i], p[i + 1], i + 2 < n ? p[i + 2] : 0)) {
        utf8Letters_ = true;
        return;
      }
    }
  }
}

void SourceTextCheck::Broken(std::string_view bytes, std::size_t at) {
  valid_ = false;
  // A sequence begun in the last piece counts from its first byte.
  const std::size_t before = at == 0 ? pendingBytes_ : 0;
  brokenAt_ = offset_ + at - before;
  brokenLine_ = lineFeeds_ +
                static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.begin() + at, '\n')) + 1;
  if (!utf8Letters_) LookForUtf8Letters(bytes.substr(0, at + kStrayByteReach - before));
}

void SourceTextCheck::TakeData(std::string_view bytes) {
  std::size_t at = 0;
  if (pendingBytes_ > 0) {
    // The sequence cut off at the end of the last piece, with what follows it.
    std::size_t added = std::min(sizeof pending_ - pendingBytes_, bytes.size());
    std::memcpy(pending_ + pendingBytes_, bytes.data(), added);
    Utf8Sequence sequence = ReadUtf8(std::string_view(pending_, pendingBytes_ + added));
    if (sequence.kind == Utf8Sequence::Kind::kBroken) {
      Broken(bytes, 0);
      return;
    }
    if (sequence.kind == Utf8Sequence::Kind::kIncomplete) {
      pendingBytes_ += added;  // all of bytes, and still not complete
      return;
    }
    beyondAscii_ = true;
    utf8Letters_ = utf8Letters_ || IsGermanLetter(sequence.codePoint);
    if (offset_ == pendingBytes_ && sequence.codePoint == 0xFEFF) byteOrderMark_ = true;
    at = sequence.length - pendingBytes_;
    pendingBytes_ = 0;
  }
  while (at < bytes.size()) {
    at += AsciiPrefix(bytes.data() + at, bytes.size() - at);
    if (at == bytes.size()) break;
    Utf8Sequence sequence = ReadUtf8(bytes.substr(at));
    if (sequence.kind == Utf8Sequence::Kind::kBroken) {
      Broken(bytes, at);
      return;
    }
    if (sequence.kind == Utf8Sequence::Kind::kIncomplete) {
      pendingBytes_ = bytes.size() - at;
      std::memcpy(pending_, bytes.data() + at, pendingBytes_);
      return;
    }
    beyondAscii_ = true;
    utf8Letters_ = utf8Letters_ || IsGermanLetter(sequence.codePoint);
    if (offset_ + at == 0 && sequence.codePoint == 0xFEFF) byteOrderMark_ = true;
    at += sequence.length;
  }
}

SourceTextKind SourceTextCheck::Kind() const {
  SourceTextKind kind;
  // A sequence still cut off when the data has ended is broken.
  kind.utf8 = valid_ && pendingBytes_ == 0 && beyondAscii_;
  kind.byteOrderMark = kind.utf8 && byteOrderMark_;
  kind.onlyByteOrderMark = kind.byteOrderMark && offset_ == kByteOrderMark.size();
  kind.linuxLines = !carriageReturn_;
  if (!valid_ && utf8Letters_) kind.strayByteLine = brokenLine_;
  return kind;
}

SourceTextKind ExamineSourceText(DosTextReader& source) {
  SourceTextCheck check;
  for (bool more = true; more;) {
    std::string_view block = source.ReadBytes();
    if (block.empty()) break;
    while (more && !block.empty()) {
      more = check.Take(block.substr(0, kCheckPieceBytes));
      block.remove_prefix(std::min(block.size(), kCheckPieceBytes));
    }
  }
  source.Rewind();
  SourceTextKind kind = check.Kind();
  // A text with no UTF-8 in it is weighed as a whole: code page 437 or Latin.
  if (check.SawBrokenByte() && kind.strayByteLine == 0) {
    LatinWeigher weigher;
    for (std::string_view block = source.ReadBytes(); !block.empty(); block = source.ReadBytes()) {
      std::size_t end = block.find(kDataEnd);
      weigher.Take(block.substr(0, end));
      if (end != std::string_view::npos) break;
    }
    source.Rewind();
    kind.latin = weigher.Kind();
  }
  return kind;
}

void SourceTextReader::Start(DosTextReader& source) {
  source_ = &source;
  kind_ = ExamineSourceText(source);
  if (kind_.linuxLines) source.SetLineEnds(DosTextReader::LineEnds::kLinux);
  firstLine_ = true;
  replaced_ = 0;
  loneLineFeeds_ = 0;
}

std::string_view SourceTextReader::ConvertUtf8Line(std::size_t rawBytes, std::size_t maxKept) {
  std::string_view line(raw_.data(), rawBytes);
  if (firstLine_ && kind_.byteOrderMark && line.starts_with(kByteOrderMark))
    line.remove_prefix(kByteOrderMark.size());
  firstLine_ = false;
  converted_.clear();
  replaced_ += kind_.utf8 ? AppendUtf8AsCp437(converted_, line, maxKept)
                          : AppendLatinAsCp437(converted_, line, kind_.latin, maxKept);
  return converted_;
}

bool SourceTextReader::ReadWholeLine(std::string& line, std::size_t maxBytes) {
  line.clear();
  if (kind_.onlyByteOrderMark) return false;
  std::string_view piece;
  bool ends = false;
  if (!source_->ReadLineBytes(piece, ends)) return false;
  // A character of UTF-8 has at most four bytes.
  const std::size_t rawCap = Converts() ? 4 * maxBytes + kByteOrderMark.size() : maxBytes;
  std::string& raw = Converts() ? raw_ : line;
  raw.clear();
  // A Latin text's byte 255 is ÿ, which the conversion gives as a character of its own.
  const bool latin = kind_.latin != LatinKind::kNone;
  for (;;) {
    loneLineFeeds_ += CountLineFeeds(piece);
    for (char c : piece) {
      auto byte = static_cast<unsigned char>(c);
      if (raw.size() < rawCap && (IsKeptByte(byte) || (latin && byte == 255))) raw += c;
    }
    if (ends || !source_->ReadLineBytes(piece, ends)) break;
  }
  if (!Converts()) return true;
  // A converted character may be one a record drops (U+00A0 is 255 in code page 437).
  for (char c : ConvertUtf8Line(raw.size(), maxBytes))
    if (IsKeptByte(static_cast<unsigned char>(c))) line += c;
  return true;
}

bool SourceTextReader::ReadUtf8LineBytes(std::string_view& piece, bool& lineEnds) {
  if (kind_.onlyByteOrderMark) return false;
  std::string_view first;
  bool ends = false;
  if (!source_->ReadLineBytes(first, ends)) return false;
  // A character has at most four bytes and gives at least one, so the first 4 × 80 kept bytes
  // of the line (and the mark before them) hold every character that a record can keep.
  const bool latin = kind_.latin != LatinKind::kNone;
  auto keeps = [latin](unsigned char c) { return IsKeptByte(c) || (latin && c == 255); };
  std::size_t rawBytes = GatherLine(*source_, first, ends, 4 * kKatColumns + kByteOrderMark.size(),
                                    keeps, raw_, loneLineFeeds_);
  std::string_view line = ConvertUtf8Line(rawBytes, kKatColumns);
  // The encoder reads whole blocks behind the line.
  if (pieceRoom_.size() < kKatColumns + DosTextReader::kReadAhead)
    pieceRoom_.resize(kKatColumns + DosTextReader::kReadAhead);
  std::memcpy(pieceRoom_.data(), line.data(), line.size());
  piece = std::string_view(pieceRoom_.data(), line.size());
  lineEnds = true;
  return true;
}

std::optional<std::size_t> SourceTextReader::ReadLineInto(char* out, std::size_t maxKept,
                                                          const LineFilter& filter) {
  if (kind_.onlyByteOrderMark) return std::nullopt;
  std::string_view first;
  bool ends = false;
  if (!source_->ReadLineBytes(first, ends)) return std::nullopt;
  const bool latin = kind_.latin != LatinKind::kNone;
  auto keeps = [&](unsigned char c) { return filter.keep[c] || (latin && c == 255); };
  if (!Converts()) {
    std::size_t kept = GatherLine(*source_, first, ends, maxKept, keeps, raw_, loneLineFeeds_);
    std::memcpy(out, raw_.data(), kept);
    return kept;
  }
  std::size_t rawBytes = GatherLine(*source_, first, ends, 4 * maxKept + kByteOrderMark.size(),
                                    keeps, raw_, loneLineFeeds_);
  std::size_t n = 0;
  for (char c : ConvertUtf8Line(rawBytes, maxKept)) {
    out[n] = c;
    n += filter.keep[static_cast<unsigned char>(c)] ? 1 : 0;
  }
  return n;
}
