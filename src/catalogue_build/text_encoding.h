#pragma once
// The encoding of one dealer's text into the records of its KAT file, with no screen and no file
// written: the step that the conversion can hand to a worker thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "catalogue_build/latin_text.h"
#include "platform/dos/dos.h"

// The most records (lines) a KAT file holds: a text's later lines are left out.
constexpr int kMaxRecords = 5000;

// The records of one text in the form they are stored in: each line is cleaned, shortened and
// terminated as it is read, so that only what reaches the KAT file is held (at most 81 bytes a
// record, however long the line). The buffer is sized once and reused for every text.
struct EncodedText {
  std::string buffer;
  std::size_t bytes = 0;  // the records are buffer[0, bytes)
  int count = 0;
  std::size_t replacedCharacters = 0;  // of a UTF-8 text, see SourceTextReader
  std::uint64_t strayByteLine = 0;     // see SourceTextKind
  std::size_t loneLineFeeds = 0;       // see SourceTextReader
  LatinKind latin = LatinKind::kNone;  // read as Latin-1 or Windows-1252, see SourceTextKind
  // Records that a text has beyond kMaxRecords: not taken. A line of a DOS text is one record,
  // a line of a Linux text as many as it is wrapped into.
  std::uint64_t recordsBeyondLimit = 0;
  // Lines of a DOS text (with CR) that lost text at the cut at 80 columns, and the first of them
  // (counted from 1).
  std::uint64_t cutLines = 0;
  std::uint64_t firstCutLine = 0;
  // Lines of a Linux text wider than 80 columns, wrapped into further records.
  std::uint64_t wrappedLines = 0;

  std::string_view Records() const { return std::string_view(buffer.data(), bytes); }
};

// Told now and then while a text is encoded: the records so far, and the last one as stored.
using EncodingProgress = std::function<void(int count, std::string_view record)>;

// Reads the lines of the open source by its kind (up to kMaxRecords records of them) and encodes
// them into text: a line of a text with CR cut at 80 columns, a line of a Linux text wrapped
// into as many records as it needs (see line_wrap.h). The rest of the text is read only to be
// counted. source stays the caller's and open. progress, when given, hears of every 256th
// record.
void EncodeSourceText(DosTextReader& source, EncodedText& text,
                      const EncodingProgress& progress = {});
