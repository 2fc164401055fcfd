#include "web/web_escape.h"

#include <cstdio>

#include "platform/text/cp437.h"

namespace {

const std::array<std::string, 256>& HtmlBytes() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> bytes;
    for (int b = 0; b < 256; ++b) {
      char32_t code = Cp437ToUnicode(static_cast<std::uint8_t>(b));
      std::string& out = bytes[static_cast<std::size_t>(b)];
      switch (code) {
        case '&':
          out = "&amp;";
          break;
        case '<':
          out = "&lt;";
          break;
        case '>':
          out = "&gt;";
          break;
        case '"':
          out = "&quot;";
          break;
        case '\'':
          out = "&#39;";
          break;
        default:
          // HTML forbids the controls; the table gives glyphs for them, this is the safety net.
          if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) code = ' ';
          AppendUtf8(out, code);
      }
    }
    return bytes;
  }();
  return table;
}

}  // namespace

// Each byte as it stands inside a script's string literal: the characters that could end the
// string or the script, and the controls, as \uXXXX; the rest as UTF-8.
const std::array<std::string, 256>& ScriptBytes() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> bytes;
    for (int b = 0; b < 256; ++b) {
      char32_t code = Cp437ToUnicode(static_cast<std::uint8_t>(b));
      if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) code = ' ';
      std::string& out = bytes[static_cast<std::size_t>(b)];
      if (code == '"' || code == '\\' || code == '<' || code == '>' || code == '&' ||
          code == '\'') {
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
        out = escaped;
      } else {
        AppendUtf8(out, code);
      }
    }
    return bytes;
  }();
  return table;
}

// Bytes that stand for themselves in a page and in a script: printable ASCII without the few
// characters either of them gives a meaning.
const std::array<bool, 256>& PlainBytes() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b)
      plain[static_cast<std::size_t>(b)] =
          b != '&' && b != '<' && b != '>' && b != '"' && b != '\'' && b != '\\';
    return plain;
  }();
  return table;
}

namespace {

// Appends text through a table, runs of plain bytes at once.
void AppendThrough(std::string& out, std::string_view cp437,
                   const std::array<std::string, 256>& table) {
  const auto& plain = PlainBytes();
  std::size_t start = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    auto byte = static_cast<unsigned char>(cp437[i]);
    if (plain[byte]) continue;
    out.append(cp437.data() + start, i - start);
    out += table[byte];
    start = i + 1;
  }
  out.append(cp437.data() + start, cp437.size() - start);
}

}  // namespace

void AppendScript(std::string& out, std::string_view cp437) {
  AppendThrough(out, cp437, ScriptBytes());
}

void AppendHtml(std::string& out, std::string_view cp437) {
  AppendThrough(out, cp437, HtmlBytes());
}

std::string Html(std::string_view cp437) {
  std::string out;
  AppendHtml(out, cp437);
  return out;
}

std::string Utf8Html(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return out;
}
