#include "catalogue_build/source_text.h"

#include <cstring>

#include "catalogue_build/kat_record.h"
#include "platform/cp437_stand_ins.h"
#include "platform/utf8.h"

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
// of the line is read and dropped.
template <typename Keep>
std::size_t GatherLine(DosTextReader& source, std::string_view piece, bool lineEnds,
                       std::size_t cap, Keep keep, std::string& room) {
  if (room.size() < cap + 1) room.resize(cap + 1);
  char* out = room.data();
  std::size_t kept = 0;
  for (;;) {
    // Each byte is stored and counted only when kept; the byte behind the cap is room for that.
    for (std::size_t i = 0; i < piece.size() && kept < cap; ++i) {
      out[kept] = piece[i];
      kept += keep(static_cast<unsigned char>(piece[i])) ? 1 : 0;
    }
    if (lineEnds || !source.ReadLineBytes(piece, lineEnds)) break;
  }
  return kept;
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
  if (valid_) TakeData(bytes);
  offset_ += bytes.size();
  return !ended_ && !(carriageReturn_ && !valid_);
}

void SourceTextCheck::TakeData(std::string_view bytes) {
  std::size_t at = 0;
  if (pendingBytes_ > 0) {
    // The sequence cut off at the end of the last piece, with what follows it.
    std::size_t added = std::min(sizeof pending_ - pendingBytes_, bytes.size());
    std::memcpy(pending_ + pendingBytes_, bytes.data(), added);
    Utf8Sequence sequence = ReadUtf8(std::string_view(pending_, pendingBytes_ + added));
    if (sequence.kind == Utf8Sequence::Kind::kBroken) {
      valid_ = false;
      return;
    }
    if (sequence.kind == Utf8Sequence::Kind::kIncomplete) {
      pendingBytes_ += added;  // all of bytes, and still not complete
      return;
    }
    beyondAscii_ = true;
    if (offset_ == pendingBytes_ && sequence.codePoint == 0xFEFF) byteOrderMark_ = true;
    at = sequence.length - pendingBytes_;
    pendingBytes_ = 0;
  }
  while (at < bytes.size()) {
    at += AsciiPrefix(bytes.data() + at, bytes.size() - at);
    if (at == bytes.size()) break;
    Utf8Sequence sequence = ReadUtf8(bytes.substr(at));
    if (sequence.kind == Utf8Sequence::Kind::kBroken) {
      valid_ = false;
      return;
    }
    if (sequence.kind == Utf8Sequence::Kind::kIncomplete) {
      pendingBytes_ = bytes.size() - at;
      std::memcpy(pending_, bytes.data() + at, pendingBytes_);
      return;
    }
    beyondAscii_ = true;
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
  return check.Kind();
}

void SourceTextReader::Start(DosTextReader& source) {
  source_ = &source;
  kind_ = ExamineSourceText(source);
  if (kind_.linuxLines) source.SetLineEnds(DosTextReader::LineEnds::kLinux);
  firstLine_ = true;
  replaced_ = 0;
}

std::string_view SourceTextReader::ConvertUtf8Line(std::size_t rawBytes, std::size_t maxKept) {
  std::string_view line(raw_.data(), rawBytes);
  if (firstLine_ && kind_.byteOrderMark && line.starts_with(kByteOrderMark))
    line.remove_prefix(kByteOrderMark.size());
  firstLine_ = false;
  converted_.clear();
  replaced_ += AppendUtf8AsCp437(converted_, line, maxKept);
  return converted_;
}

bool SourceTextReader::ReadUtf8LineBytes(std::string_view& piece, bool& lineEnds) {
  if (kind_.onlyByteOrderMark) return false;
  std::string_view first;
  bool ends = false;
  if (!source_->ReadLineBytes(first, ends)) return false;
  // A character has at most four bytes and gives at least one, so the first 4 × 80 kept bytes
  // of the line (and the mark before them) hold every character that a record can keep.
  std::size_t rawBytes =
      GatherLine(*source_, first, ends, 4 * kKatColumns + kByteOrderMark.size(), IsKeptByte, raw_);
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
  auto keeps = [&](unsigned char c) { return filter.keep[c]; };
  if (!kind_.utf8) {
    std::size_t kept = GatherLine(*source_, first, ends, maxKept, keeps, raw_);
    std::memcpy(out, raw_.data(), kept);
    return kept;
  }
  std::size_t rawBytes =
      GatherLine(*source_, first, ends, 4 * maxKept + kByteOrderMark.size(), keeps, raw_);
  std::size_t n = 0;
  for (char c : ConvertUtf8Line(rawBytes, maxKept)) {
    out[n] = c;
    n += filter.keep[static_cast<unsigned char>(c)] ? 1 : 0;
  }
  return n;
}
