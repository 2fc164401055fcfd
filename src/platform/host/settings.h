#pragma once
// Platform settings: the optional file platform.ini in the program folder says what stands behind
// the drive letters, the printer and the command VELKORA. The system itself never reads it.
//
//   [drive A]              one section per drive letter
//   type = diskette        diskette (a box of FAT12 images), device (a floppy drive such as
//                          /dev/fd0, written through mtools) or folder
//   path = diskettes/a     relative to the program folder, or absolute; a diskette drive whose
//                          path is a device or lies in /dev is a device drive
//   format = 1440          diskette format in KB: 360, 720, 1200, 1440, 2880
//   capacity = 1457664     for a folder drive: the bytes it may hold (default: the host's free
//   space)
//   type = cd              a CD-ROM image (ISO 9660 level 1) that takes the whole set at once:
//   file = katalog.iso     the image, relative to the program folder or absolute
//   size = 650             the medium's room in MB
//   web = yes              a cd or folder drive also gets the web catalogue in WEB/
//
//   [printer]
//   file = LPT1.PRN        LPT1: appends code page 437 bytes with CR LF to this file, or
//   command = lpr          pipes UTF-8 text to this host command instead
//
//   [catalogue]
//   command = velkora-view what the command VELKORA starts after a build
//
//   [web]                  for velkora-view --html: the site's Impressum, order form and links
//   owner = ...            who runs the shop; email, phone, vat_id (USt-IdNr.), text (free)
//   address = https://...  where the site is published (sitemap.xml, canonical links)
//   currency = EUR         named beside the amounts (default: the catalogue's own, DM)
//
// A setting given twice in one section is a mistake and its second line is not used; a later
// section of the same name changes what an earlier one set.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

struct DriveSettings {
  enum class Type { kDiskette, kFolder, kDevice, kCd };
  Type type = Type::kDiskette;
  std::filesystem::path path;
  int formatKb = 1440;
  std::optional<std::uint64_t> capacityBytes;
  std::filesystem::path file;  // a cd drive's image (default: katalog.iso in the program folder)
  int sizeMb = 650;
  bool web = false;
};

// The [web] section: each value as written, empty when not set.
struct WebSettings {
  std::string owner, email, phone, vatId, text, address, currency;
};

struct PlatformSettings {
  std::map<char, DriveSettings> drives;  // besides C:, which is always the program folder
  std::filesystem::path printerFile = "LPT1.PRN";
  std::string printerCommand;       // empty: the file
  std::string catalogueCommand;     // empty: none set up
  WebSettings web;
  std::string problems;             // lines the parser could not use, for a message
  std::size_t problemsLeftOut = 0;  // further such lines, counted but not named
};

// The most lines named in PlatformSettings::problems; a file of nothing but mistakes (a wrong
// file given that name) would otherwise keep dozens of bytes of message for every line.
constexpr std::size_t kNamedPlatformProblems = 100;

// Reads programFolder/platform.ini; a missing file gives the defaults (A: and B: diskette boxes in
// diskettes/a and diskettes/b, 1.44 MB; LPT1: the file LPT1.PRN), and so does a file owned by
// another user than this one or root (with a problem line).
PlatformSettings LoadPlatformSettings(const std::filesystem::path& programFolder);
PlatformSettings ParsePlatformSettings(const std::string& text,
                                       const std::filesystem::path& programFolder);

// The settings in force for this run (set by the host entry or a test).
PlatformSettings& PlatformIni();
// The host folder of C: (the program folder).
std::filesystem::path& ProgramFolder();
