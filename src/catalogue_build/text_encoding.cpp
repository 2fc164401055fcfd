#include "catalogue_build/text_encoding.h"

#include "catalogue_build/kat_record.h"
#include "catalogue_build/source_text.h"

namespace {

constexpr int kProgressEvery = 256;

// Reads the next line of source and writes its record at out; returns the end of the record, or
// nullptr at the end of the data. A line in one piece (nearly every line) is encoded where it
// lies; one that goes on beyond the bytes at hand is gathered first.
char* AppendNextRecord(char* out, SourceTextReader& source, KatLine& work) {
  static_assert(DosTextReader::kReadAhead >= kKatReadAhead);
  std::string_view piece;
  bool lineEnds = false;
  if (!source.ReadLineBytes(piece, lineEnds)) return nullptr;
  if (lineEnds) return AppendKatRecord(out, piece, work);
  work.Clear();
  bool keeping = work.Take(piece);
  while (!lineEnds && source.ReadLineBytes(piece, lineEnds))
    if (keeping) keeping = work.Take(piece);
  return AppendKatRecord(out, work);
}

}  // namespace

void EncodeSourceText(DosTextReader& source, EncodedText& text, const EncodingProgress& progress) {
  // What kind of text it is (a look at the whole of a Linux text, the first lines of a DOS one).
  SourceTextReader lines;
  lines.Start(source);
  text.buffer.resize(static_cast<std::size_t>(kMaxRecords) * kKatRecordMaxBytes + kKatRecordSlack);
  char* out = text.buffer.data();
  int count = 0;
  KatLine work;
  while (count < kMaxRecords) {
    char* record = out;
    if (!(out = AppendNextRecord(out, lines, work))) {
      out = record;
      break;
    }
    ++count;
    if (progress && count % kProgressEvery == 0)
      progress(count, std::string_view(record, static_cast<std::size_t>(out - record)));
  }
  text.bytes = static_cast<std::size_t>(out - text.buffer.data());
  text.count = count;
  text.replacedCharacters = lines.ReplacedCharacters();
  text.strayByteLine = lines.Kind().strayByteLine;
  text.loneLineFeeds = lines.LoneLineFeeds();
}
