// The text conversion on any bytes: a whole ConvertTextFiles run on one source file, whose KAT
// file must hold one well-formed record per line (at most 5000, read as source_lines.h says),
// each the line's cleaned text, and nothing after the last terminator; ShortenRecord directly,
// whose code reads back to the text and is never longer.
#include "catalogue_build/kat_record.h"
#include "catalogue_build/line_wrap.h"
#include "catalogue_build/text_conversion.h"
#include "catalogue_format/run_length.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue_format/catalogue_decoder.h"
#include "fuzz_support.h"
#include "kat_format.h"
#include "platform/console/keyboard.h"
#include "source_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto folder = FuzzFolder();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // ShortenRecord on the bytes as they are: text without control bytes reads back exactly.
  std::string text(bytes);
  std::string shortened = text;
  ShortenRecord(shortened);
  if (shortened.size() > text.size()) std::abort();
  bool plain = true;
  for (char c : text) plain = plain && static_cast<unsigned char>(c) >= 32;
  if (plain && ExpandRuns(shortened) != text) std::abort();

  // A single record of the line as it is stored.
  std::string record = KatRecord(bytes);
  if (record.empty() || record.back() != '\xff') std::abort();
  auto read = ReadKatRecord(std::string_view(record).substr(0, record.size() - 1));
  if (!read || *read != CleanedLine(bytes)) std::abort();

  // The whole phase on one source file.
  std::error_code ignored;
  std::filesystem::remove(folder / "001.KAT", ignored);
  WriteFuzzFile("FUZZ.TXT", data, size);
  ScriptedKeys keys;
  keys.Add(Key{13, 0});
  InstallKeySource(&keys);
  bool complete = false;
  try {
    complete = ConvertTextFiles();
  } catch (const ScriptEnded&) {
  }
  InstallKeySource(nullptr);
  if (!complete || FileCount != 1) std::abort();
  auto kat = DosReadFile("C:\\001.KAT");
  if (!kat) std::abort();
  std::string rest;
  auto records = SplitRecords(*kat, &rest);
  const ReferenceSource source = ReadReferenceSource(bytes);
  // A line of a text with CR is one record, cut at 80 columns; a line of a Linux text is wrapped
  // into rows of 80 columns that hold all its characters but blanks, in order.
  std::vector<std::string> expected;
  for (const std::string& line : source.lines) {
    if (!source.linuxLines) {
      expected.push_back(CleanedLine(line));
      continue;
    }
    std::string cleaned;
    for (char c : line)
      if (IsKeptByte(static_cast<unsigned char>(c))) cleaned += c;
    const std::string expanded = ExpandTabsWhole(cleaned);
    std::string written, stored;
    for (char c : expanded)
      if (c != ' ') written += c;
    for (std::string_view row : WrapRows(expanded)) {
      if (row.size() > 80) std::abort();
      std::string kept(row.substr(0, row.find_last_not_of(' ') + 1));
      for (char c : kept)
        if (c != ' ') stored += c;
      expected.push_back(kept);
    }
    if (stored != written) std::abort();
  }
  if (expected.size() > static_cast<std::size_t>(kMaxRecords)) expected.resize(kMaxRecords);
  if (!rest.empty() || records.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto decoded = ReadKatRecord(records[i]);
    if (!decoded || *decoded != expected[i]) std::abort();
  }
  if (FileTable[1][2] != " " + std::to_string(records.size())) std::abort();
  return 0;
}
