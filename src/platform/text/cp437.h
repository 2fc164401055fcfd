#pragma once
// Code page 437 is the system's character set. Every text inside the system is a std::string of
// code page 437 bytes. Source files are UTF-8; literal texts are written as UTF-8 with the suffix
// _cp, which converts them once to code page 437 (the glyphs ☺ ► ◄ … stand for the bytes 1 to 31).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The Unicode code point shown for a byte (bytes 0 and 255 show as a blank-like space).
char32_t Cp437ToUnicode(std::uint8_t byte);
// The byte for a code point; ASCII controls 0 to 31 and 127 map to themselves.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

std::string Cp437ToUtf8(std::string_view text);
// Converts UTF-8 to code page 437 (read by ReadUtf8); characters code page 437 lacks and broken
// sequences (each one as ReadUtf8 counts it) become '?' and set *lossy.
std::string Utf8ToCp437(std::string_view text, bool* lossy = nullptr);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

// "Menü"_cp: the literal in code page 437 bytes.
std::string operator""_cp(const char* text, std::size_t length);
