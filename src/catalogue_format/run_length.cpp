/*
 * Codes runs of equal characters and expands them again. AppendShortened alternates between
 * copying the literal stretch up to the next run of three, found by FindRunOfThree, and writing
 * that run's code; ExpandRuns reverses it byte by byte.
 */
#include "catalogue_format/run_length.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__) && !defined(VELKORA_PLAIN_PATH)
#include <emmintrin.h>
#endif

namespace {

// The first place in [p, end) where three equal characters begin, or end.
const char* FindRunOfThree(const char* p, const char* end) {
#if defined(__SSE2__) && !defined(VELKORA_PLAIN_PATH)
  // The third load starts at p + 2 and reads 16 bytes, so 18 must be left.
  while (end - p >= 18) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c)));
    // The lowest set bit is the earliest of the 16 starting places tested.
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  // Handles the last places, or the whole text where the vector path is not compiled in, with the
  // same result.
  for (; end - p >= 3; ++p)
    if (p[0] == p[1] && p[1] == p[2]) return p;
  return end;
}

}  // namespace

void AppendShortened(std::string& out, std::string_view text, std::size_t longestRun) {
  std::size_t start = out.size();
  // Room for the longest possible code, cut back at the end. The resize may move the buffer, so
  // text must not point into out.
  out.resize(start + text.size());
  char* to = out.data() + start;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // A run of three begins at the first place where three equal characters stand; everything
    // before it is literal (runs of one or two).
    const char* run = FindRunOfThree(p, end);
    std::memcpy(to, p, static_cast<std::size_t>(run - p));
    to += run - p;
    if (run == end) break;
    char c = *run;
    p = run + 3;
    while (p < end && *p == c) ++p;
    std::size_t k = static_cast<std::size_t>(p - run);
    // With longestRun 254, a run of 600 becomes pieces of 254, 254 and 92; a run of 256 becomes
    // 254 and two literal characters.
    while (k > 0) {
      std::size_t piece = std::min(k, longestRun);
      if (piece <= 2) {
        *to++ = c;
        if (piece == 2) *to++ = c;
      } else if (piece <= 31) {
        *to++ = static_cast<char>(piece);
        *to++ = c;
      } else {
        *to++ = kLongRunMarker;
        *to++ = static_cast<char>(piece);
        *to++ = c;
      }
      k -= piece;
    }
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
}

void ShortenRecord(std::string& text, std::size_t longestRun) {
  // Coded into a string of its own, as text is still being read.
  std::string result;
  result.reserve(text.size());
  AppendShortened(result, text, longestRun);
  text = std::move(result);
}

std::string ExpandRuns(std::string_view code) {
  std::string text;
  for (std::size_t i = 0; i < code.size(); ++i) {
    auto byte = static_cast<unsigned char>(code[i]);
    // A marker or count too close to the end to have its operands is copied as it stands.
    if (byte == kLongRunMarker && i + 2 < code.size()) {
      text.append(static_cast<unsigned char>(code[i + 1]), code[i + 2]);
      i += 2;
    } else if (byte >= 3 && byte <= 31 && i + 1 < code.size()) {
      text.append(byte, code[i + 1]);
      i += 1;
    } else {
      text += code[i];
    }
  }
  return text;
}
