#include "catalogue_build/text_encoding.h"

#include <algorithm>
#include <cstring>

#include "catalogue_build/kat_record.h"
#include "catalogue_build/line_wrap.h"
#include "catalogue_build/source_text.h"

namespace {

constexpr int kProgressEvery = 256;
// The most of one line that is looked at: far more than 5000 records of 80 columns.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

bool HasTab(std::string_view piece) {
  return std::memchr(piece.data(), '\t', piece.size()) != nullptr;
}

// Whether the line in one piece may reach beyond column 80: its columns with every TAB expanded,
// counted from the TABs alone. Dropped bytes only move the later ones to the left, so a line
// that ends within 80 columns so counted cannot lose text; the rest is looked at byte by byte.
bool MayReachBeyond(std::string_view piece) {
  if (piece.size() > kKatColumns) return true;
  const char* at = piece.data();
  const char* end = at + piece.size();
  std::size_t column = 0;
  for (;;) {
    const auto* tab =
        static_cast<const char*>(std::memchr(at, '\t', static_cast<std::size_t>(end - at)));
    if (!tab) break;
    column = ((column + static_cast<std::size_t>(tab - at)) / 8 + 1) * 8;
    at = tab + 1;
  }
  return column + static_cast<std::size_t>(end - at) > kKatColumns;
}

// The records as they are made, into text's buffer up to kMaxRecords, counted beyond.
class RecordSink {
 public:
  RecordSink(EncodedText& text, const EncodingProgress& progress)
      : text_(text), progress_(progress), out_(text.buffer.data()) {}
  bool Full() const { return count_ >= kMaxRecords; }
  // The record of a line as read (kKatReadAhead readable bytes behind it).
  void Line(std::string_view line) {
    if (Full()) return Beyond();
    char* record = out_;
    out_ = AppendKatRecord(out_, line, work_);
    Made(record);
  }
  // The record of a line gathered in work().
  void Gathered() {
    if (Full()) return Beyond();
    char* record = out_;
    out_ = AppendKatRecord(out_, work_);
    Made(record);
  }
  // The record of a row of at most 80 columns without TAB.
  void Row(std::string_view row) {
    if (Full()) return Beyond();
    work_.Clear();
    work_.Take(row);
    Gathered();
  }
  KatLine& Work() { return work_; }
  void Finish() {
    text_.bytes = static_cast<std::size_t>(out_ - text_.buffer.data());
    text_.count = count_;
  }

 private:
  void Beyond() { ++text_.recordsBeyondLimit; }
  void Made(char* record) {
    ++count_;
    if (progress_ && count_ % kProgressEvery == 0)
      progress_(count_, std::string_view(record, static_cast<std::size_t>(out_ - record)));
  }
  EncodedText& text_;
  const EncodingProgress& progress_;
  char* out_;
  int count_ = 0;
  KatLine work_;
};

// One line of a text with CR: cut at 80 columns, as ever. A line in one piece (nearly every
// line) is encoded where it lies; one that goes on beyond the bytes at hand is gathered first.
// Whether the cut lost text is looked at only where it can have: a line of more than 80 bytes,
// or with a TAB.
bool AppendCutLine(SourceTextReader& source, RecordSink& sink, std::string& whole, bool& cut) {
  static_assert(DosTextReader::kReadAhead >= kKatReadAhead);
  LineCutCheck check;
  if (source.Converts()) {
    if (!source.ReadWholeLine(whole, kMaxLineBytes)) return false;
    if (sink.Full()) return sink.Row({}), true;
    if (MayReachBeyond(whole)) check.Take(whole);
    sink.Work().Clear();
    sink.Work().Take(whole);
    sink.Gathered();
    cut = check.Cut();
    return true;
  }
  std::string_view piece;
  bool lineEnds = false;
  if (!source.ReadLineBytes(piece, lineEnds)) return false;
  if (sink.Full()) {
    while (!lineEnds && source.ReadLineBytes(piece, lineEnds)) {
    }
    sink.Row({});
    return true;
  }
  if (lineEnds) {
    if (MayReachBeyond(piece)) check.Take(piece);
    sink.Line(piece);
  } else {
    KatLine& work = sink.Work();
    work.Clear();
    bool keeping = work.Take(piece);
    check.Take(piece);
    while (!lineEnds && source.ReadLineBytes(piece, lineEnds)) {
      if (keeping) keeping = work.Take(piece);
      check.Take(piece);
    }
    sink.Gathered();
  }
  cut = check.Cut();
  return true;
}

// One line of a Linux text: wrapped into records of 80 columns. A plain line of at most 80
// bytes without TAB fits in one and is encoded where it lies.
bool AppendWrappedLine(SourceTextReader& source, RecordSink& sink, std::string& whole,
                       bool& wrapped) {
  if (source.Converts()) {
    if (!source.ReadWholeLine(whole, kMaxLineBytes)) return false;
  } else {
    std::string_view piece;
    bool lineEnds = false;
    if (!source.ReadLineBytes(piece, lineEnds)) return false;
    if (lineEnds && piece.size() <= kKatColumns && !HasTab(piece)) {
      sink.Line(piece);
      return true;
    }
    whole.clear();
    for (;;) {
      for (char c : piece)
        if (whole.size() < kMaxLineBytes && IsKeptByte(static_cast<unsigned char>(c))) whole += c;
      if (lineEnds || !source.ReadLineBytes(piece, lineEnds)) break;
    }
  }
  const std::string expanded = ExpandTabsWhole(whole);
  const std::vector<std::string_view> rows = WrapRows(expanded);
  wrapped = rows.size() > 1;
  for (std::string_view row : rows) sink.Row(row);
  return true;
}

}  // namespace

void EncodeSourceText(DosTextReader& source, EncodedText& text, const EncodingProgress& progress) {
  // What kind of text it is (a look at the whole of a Linux text, the first lines of a DOS one).
  SourceTextReader lines;
  lines.Start(source);
  text.buffer.resize(static_cast<std::size_t>(kMaxRecords) * kKatRecordMaxBytes + kKatRecordSlack);
  text.recordsBeyondLimit = 0;
  text.cutLines = 0;
  text.firstCutLine = 0;
  text.wrappedLines = 0;
  RecordSink sink(text, progress);
  const bool wrap = lines.Kind().linuxLines;
  std::string whole;
  for (std::uint64_t line = 1;; ++line) {
    bool changed = false;
    if (!(wrap ? AppendWrappedLine(lines, sink, whole, changed)
               : AppendCutLine(lines, sink, whole, changed)))
      break;
    if (!changed) continue;
    if (wrap) {
      ++text.wrappedLines;
    } else {
      ++text.cutLines;
      if (text.firstCutLine == 0) text.firstCutLine = line;
    }
  }
  sink.Finish();
  text.replacedCharacters = lines.ReplacedCharacters();
  text.strayByteLine = lines.Kind().strayByteLine;
  text.loneLineFeeds = lines.LoneLineFeeds();
  text.latin = lines.Kind().latin;
}
