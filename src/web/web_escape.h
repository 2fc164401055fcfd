#pragma once
// Catalogue texts (code page 437) made safe for the web site, as HTML text and attribute values
// and inside a script's string literal: control bytes become their PC glyphs or blanks, never
// controls, and the characters that HTML or a script gives a meaning are escaped.
#include <array>
#include <string>
#include <string_view>

void AppendHtml(std::string& out, std::string_view cp437);
std::string Html(std::string_view cp437);
// UTF-8 text (the settings of platform.ini) as HTML: the five marks escaped, control bytes as
// blanks.
std::string Utf8Html(std::string_view text);
void AppendScript(std::string& out, std::string_view cp437);

// Each byte's form inside a script's string literal.
const std::array<std::string, 256>& ScriptBytes();
// The bytes that stand for themselves both in a page and in a script.
const std::array<bool, 256>& PlainBytes();
