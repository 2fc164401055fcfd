// The viewer on any control file: the bytes are VELKORA.ASS and 001.KAT at once, and a fixed walk
// through the bar, the menus, the reader, its help and search runs on them. No crash, no hang, and
// the KAT reader's lines keep their rules, read whole or in pieces.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/console/keyboard.h"
#include "viewer/catalogue_model.h"
#include "viewer/kat_text.h"
#include "viewer/viewer.h"

namespace {

std::vector<Key> Walk() {
  using namespace keys;
  std::vector<Key> walk = {
      Char('a'),
      kEnter,
      kEnter,
      kEnter,
      F(1),
      Char('x'),
      F(5),
      Char('a'),
      kEnter,
      kEnter,
      kEnter,
      F(6),
      kEnter,
      Extended(kCtrlPageDown),
      Extended(kPageUp),
      Extended(kUp),
      Extended(kHome),
      Extended(kEnd),
      Extended(kDown),
      kEscape,
      Extended(kDown),
      kEnter,
      kEnter,
      kEscape,
      kEscape,
      Extended(kRight),
      kEnter,
      Extended(kDown),
      kEnter,
      kEnter,
      kEscape,
      Char('p'),
      kEnter,
      Char('i'),
      kEnter,
      Char('z'),
      kEscape,
  };
  return walk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFolder();
  WriteFuzzFile("VELKORA.ASS", data, size);
  WriteFuzzFile("001.KAT", data, size);
  std::string bytes(reinterpret_cast<const char*>(data), size);

  bool damaged = false;
  std::vector<std::string> lines = ReadKatFile(bytes, &damaged);
  for (const std::string& line : lines) {
    if (line.size() > 80) std::abort();
    for (char c : line)
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 255) std::abort();
  }
  // Read in pieces, the text is the same, record for record, backwards too.
  KatText text;
  text.OpenBytes(bytes);
  text.ScanAll();
  if (text.Count() != lines.size() || text.Damaged() != damaged) std::abort();
  for (std::size_t i = lines.size(); i-- > 0;)
    if (text.Line(i) != lines[i]) std::abort();
  Catalogue catalogue;
  ReadControlFile(bytes, catalogue);
  if (catalogue.rubrics.size() != catalogue.menus.size() || catalogue.rubrics.size() > 20)
    std::abort();

  static ScriptedKeys keys;
  keys = ScriptedKeys(Walk());
  InstallKeySource(&keys);
  try {
    RunViewer('C');
  } catch (const ScriptEnded&) {
  }
  return 0;
}
