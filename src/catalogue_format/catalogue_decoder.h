#pragma once
// Reading back what a build wrote: the records of VELKORA.ASS by section, and KAT files record
// by record, as bytes and as readable UTF-8 text. Used by the tests and by velkora-dump.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_format/run_length.h"  // ExpandRuns, for the shortened records

// How the catalogue program reads a record.
enum class RecordKind {
  kText,       // free or fixed-width text
  kList,       // entries each followed by "|"
  kShortened,  // run-length shortened text (a list when it holds "|")
  kNumbers,    // one byte number or more
  kAmount,     // whole units, then hundredths
  kKey,        // two code bytes, then the label
  kLink,       // empty, one file number byte, or a file name
  kDiskMap,    // one disk number per file, then the number of diskettes
};

struct DecodedRecord {
  int fileRecord = 0;  // position in the whole file, from 1
  RecordKind kind = RecordKind::kText;
  std::string bytes;  // content without the terminator
};

struct DecodedSection {
  int number = 0;     // 1 to 12; 0 for records after the last section
  std::string title;  // UTF-8
  std::vector<DecodedRecord> records;
  bool complete = true;
};

// The most bytes a control file may have: about a hundred times the largest one a build writes
// (some 9 KB). A larger file is no control file and is never read into memory.
constexpr std::uint64_t kMaxControlFileBytes = 1 << 20;

struct DecodedControlFile {
  std::vector<DecodedSection> sections;
  std::size_t sizeBytes = 0;
  int recordCount = 0;
  std::string unterminated;  // bytes after the last terminator
  bool complete = false;     // all twelve sections present, nothing left over
};

// The records of a byte string, each without its terminator 255; bytes after the last
// terminator go to *rest.
std::vector<std::string> SplitRecords(std::string_view bytes, std::string* rest = nullptr);

DecodedControlFile DecodeControlFile(std::string_view bytes);

// Readable forms, in UTF-8, one line per record (a list one line per entry).
std::string DescribeControlFile(std::string_view bytes);
std::string DescribeKatFile(std::string_view bytes);
