#pragma once
// What mtools prints, read back (inside media/): the lines of an mdir listing, the free bytes
// at its end and the label mlabel shows; and the name of a file on the medium as mtools takes it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

// "SUB\FILE.TXT" as mtools writes it on the medium: "::/SUB/FILE.TXT".
std::string ImageName(std::string_view name);

// One line of an mdir listing: "NAME     EXT      1234 2026-12-30  14:05"; none for a line of
// another kind (the header, the totals).
std::optional<DirEntry> ParseListingLine(const std::string& line);
// The entries of an mdir listing, without "." and "..".
std::vector<DirEntry> ParseListing(const std::string& output);
// The free bytes mdir names at the end of its listing ("1 457 664 bytes free"); 0 when none.
std::uint64_t ParseFreeBytes(const std::string& output);
// The label "mlabel -s" shows (UTF-8 as mtools prints it), without its abbreviation; empty when
// the output names none.
std::string ParseShownLabel(const std::string& output);
