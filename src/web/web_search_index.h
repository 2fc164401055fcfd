#pragma once
// The search index of the web site, by word, so that a query loads only what its words need:
//   suchindex-V.js          the texts (file number, title) and the keys of each word part
//   suchindex-V-w-N.js      the words whose first two letters are one of the part's keys (the
//                           hex of their UTF-8), each with the texts that hold it and in how
//                           many lines
//   suchindex-V-p-NNN.js    per text: each of its words with the lines that hold it
//   suchindex-V-z-NNN-C.js  per text: its lines in chunks of kWebSearchChunkLines, for the hits
//                           shown; only lines with words are kept (a line without is empty), as
//                           the hit list shows them: no spaces at the ends, a run of them as one
// Words are runs of letters and digits, folded to small letters (umlauts kept); V is the export's
// version, so that a browser never mixes parts of two exports. Each part is a script that hands
// its data to the search (scripts load from file://, where fetching files does not).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "web/site_folder.h"
#include "web/web_pages.h"

constexpr std::size_t kWebSearchChunkLines = 1000;

// The name of the first part, which the search page names.
std::string SearchIndexName(const std::string& version);
// A new version for an export: different for each run.
std::string NewSearchIndexVersion();
// The words of a line as the index keeps them (code page 437, folded), for tests.
std::vector<std::string> SearchWords(std::string_view cp437Line);

// The words of one text with the lines that hold them: open addressing on a hash of the folded
// bytes, the words' bytes in one string, so that a word met again costs one probe and compare.
class TextWords {
 public:
  void Clear();
  std::vector<std::uint32_t>& LinesOf(std::string_view word, std::uint64_t hash);
  std::size_t Size() const { return lists_.size(); }
  // Word number i (in the order first met) and its lines.
  std::string_view Word(std::size_t i) const {
    return std::string_view(bytes_).substr(words_[i].first, words_[i].second);
  }
  const std::vector<std::uint32_t>& Lines(std::size_t i) const { return lists_[i]; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t word = ~std::uint32_t{0};  // none
  };
  void Grow();
  std::vector<Slot> slots_;
  std::string bytes_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> words_;  // offset and length in bytes_
  std::vector<std::vector<std::uint32_t>> lists_;
};

// The index files of one text: its lines in chunks and its words with their lines. Each text has
// its own, so that texts can be indexed side by side; the site's files are made through `site`.
class TextIndex {
 public:
  TextIndex(SiteFolder& site, const std::string& version) : site_(site), version_(version) {}
  bool Begin(int file);
  bool AddLine(std::size_t index, std::string_view cp437Line);
  bool End();
  // After End: each word of the text (sorted) with the number of its lines.
  const std::vector<std::pair<std::string, std::uint32_t>>& Counts() const { return counts_; }

 private:
  bool StartChunk();
  bool EndChunk();

  SiteFolder& site_;
  const std::string& version_;
  int file_ = 0;
  TextWords lines_;  // the text's words
  std::vector<std::pair<std::string, std::uint32_t>> counts_;
  SiteFile chunk_;
  std::string buffer_;
  std::string compact_;  // the line as the hits show it
  std::size_t chunkLines_ = 0;
  int chunk_number_ = 0;
};

class WordIndex {
 public:
  // Every file written is added to `written`.
  WordIndex(SiteFolder& site, std::string version, std::vector<std::string>& written)
      : site_(site), version_(std::move(version)), written_(written) {}
  const std::string& Version() const { return version_; }
  // The index files of a text of `lines` lines, in the order its TextIndex makes them; they are
  // added to `written`.
  void NameFilesOf(int file, std::size_t lines);
  // A text whose TextIndex has ended; texts are added in the order of the site.
  void AddText(const WebText& text, const TextIndex& words);
  // The word parts and the list of the texts.
  bool Finish();

 private:
  SiteFolder& site_;
  std::string version_;
  std::vector<std::string>& written_;
  std::vector<std::pair<int, std::string>> texts_;  // file number, title as script text
  std::map<std::string, std::string> words_;  // word -> "file:count,..." over all texts
};
