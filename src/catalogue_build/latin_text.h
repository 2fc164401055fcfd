#pragma once
// Texts written in Latin-1 or Windows-1252 (by an older Windows or Linux editor) rather than in
// code page 437. Both put lone bytes of 0x80 and above where code page 437 has its own, so a
// text with no UTF-8 in it is weighed by the letters it seems to hold: a run of one or two such
// bytes between two ASCII letters ("Gr\xF6\xDF" "e") is a code page 437 letter when all its
// bytes are the letters 80 to A5 of code page 437, and a Latin one when all are Latin-1 letters
// that code page 437 fills with box, block, Greek or mathematical signs (C0 to FE but D7, F7 and
// E1, which is ß in code page 437 and á in Latin-1; FF is code page 437's hard blank). Frame characters beside a word
// ("═══Titel═══") stand between no two letters and count for nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class LatinKind { kNone, kLatin1, kWindows1252 };

class LatinWeigher {
 public:
  // Takes the text's next bytes (its data, before any Ctrl-Z).
  void Take(std::string_view bytes);
  // kNone (code page 437) unless the Latin runs outnumber the code page 437 ones and the text
  // holds no UTF-8 sequence of two or more bytes; Windows-1252 when a byte 80 to 9F is in it.
  LatinKind Kind() const;
  int Cp437Runs() const { return cp437Runs_; }
  int LatinRuns() const { return latinRuns_; }

 private:
  void EndRun(bool letterAfter);
  int cp437Runs_ = 0;
  int latinRuns_ = 0;
  bool controlRange_ = false;  // a byte 80 to 9F
  bool utf8Sequence_ = false;
  unsigned char previous_ = 0;  // the byte before the one in hand (0 at the start)
  bool runAfterLetter_ = false;
  unsigned char run_[2] = {};
  std::size_t runLength_ = 0;
};

// Appends the code page 437 form of text, read in kind (not kNone), to out until out has grown by
// maxBytes bytes: each byte as its Unicode character, then as a UTF-8 text is stored (stand-ins
// for what code page 437 lacks). The five bytes Windows-1252 leaves unused become '?'. Returns how
// many characters were not taken as themselves. Bytes below 0x80 stay as they are.
std::size_t AppendLatinAsCp437(std::string& out, std::string_view text, LatinKind kind,
                               std::size_t maxBytes = std::string::npos);
