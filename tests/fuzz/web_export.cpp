// The web export on any control file: the bytes are VELKORA.ASS and the KAT files 001 to 003 at
// once. No crash, no hang, and every page and script of a written site holds no control byte
// and no script element but the site's own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "web/web_export.h"

namespace {

namespace fs = std::filesystem;

void CheckSite(const fs::path& site) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(site, error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (char c : bytes) {
      auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && byte != '\n') || byte == 0x7F) std::abort();
    }
    if (entry.path().extension() != ".html") continue;
    std::size_t scripts = 0;
    for (std::size_t at = bytes.find("<script"); at != std::string::npos;
         at = bytes.find("<script", at + 1))
      ++scripts;
    bool search = entry.path().filename() == "suche.html";
    if (scripts != (search ? 1u : 0u)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fs::path folder = FuzzFolder();
  WriteFuzzFile("VELKORA.ASS", data, size);
  for (const char* kat : {"001.KAT", "002.KAT", "003.KAT"}) WriteFuzzFile(kat, data, size);
  static std::FILE* quiet = std::fopen("/dev/null", "w");
  fs::path site = folder / "web";
  if (ExportWebSite('C', site.string(), quiet, quiet) == kWebExportWritten) CheckSite(site);
  std::error_code error;
  fs::remove_all(site, error);
  return 0;
}
