// velkora-dump: shows what a build wrote. A control file section by section, record by record
// (texts as UTF-8 with shortened runs expanded, numbers as byte values), or a KAT file record
// by record.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "catalogue_format/catalogue_decoder.h"
#include "platform/text/cp437.h"
#include "platform/text/error_texts.h"
#include "platform/session/terminal_run.h"
#include "version.h"

namespace {

// The most bytes described: forty times the largest KAT file a build makes. The description of a
// file takes several times its size in memory, so a file of gigabytes is described only in part.
constexpr std::size_t kDescribedBytes = 16 << 20;

void Usage(std::ostream& out) {
  out << "Aufruf: velkora-dump [--ass | --kat] DATEI\n"
         "       velkora-dump --help | --version\n"
         "\n"
         "Zeigt VELKORA.ASS abschnittsweise oder eine KAT-Datei satzweise.\n"
         "Ohne Schalter entscheidet die Endung: .KAT ist eine KAT-Datei.\n"
         "\n"
         "      --ass      die Datei als Steuerdatei lesen\n"
         "      --kat      die Datei als KAT-Datei lesen\n"
         "  -h, --help     diesen Aufruf zeigen\n"
         "      --version  die Version zeigen\n"
         "\n"
         "Endestatus: 0 gelesen; 1 Steuerdatei unvollst\u00e4ndig oder Datei \u00fcber 16 MB\n"
         "(nur ihr Anfang beschrieben); 2 Aufruf-, Lese- oder Schreibfehler.\n"
         "Mehr: man velkora-dump\n";
}

bool EndsWithKat(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return end == ".KAT";
}

}  // namespace

int main(int argc, char** argv) {
  std::string name;
  int mode = 0;  // 0 by the name, 1 control file, 2 KAT file
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--ass") {
      mode = 1;
    } else if (argument == "--kat") {
      mode = 2;
    } else if (argument == "--help" || argument == "-h") {
      Usage(std::cout);
      return EndAfterPrinting("velkora-dump", 2);
    } else if (argument == "--version") {
      std::cout << "velkora-dump " << VELKORA_VERSION << "\n";
      return EndAfterPrinting("velkora-dump", 2);
    } else if (name.empty() && !argument.starts_with("--")) {
      name = argument;
    } else {
      Usage(std::cerr);
      return 2;
    }
  }
  if (name.empty()) {
    Usage(std::cerr);
    return 2;
  }
  std::error_code error;
  std::ifstream in;
  // A folder or a pipe is no file to describe (and reading one would fail or block).
  auto status = std::filesystem::status(name, error);
  if (std::filesystem::is_regular_file(status)) in.open(name, std::ios::binary);
  if (!in.is_open() || !in) {
    int cause = errno;
    std::cerr << "velkora-dump: " << name << " kann nicht gelesen werden: "
              << (error ? Cp437ToUtf8(DosErrorText(error.value()))
                  : std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)
                      ? Cp437ToUtf8(DosErrorText(kDosErrorNotAFile))
                      : Cp437ToUtf8(DosErrorText(cause ? cause : EIO)))
              << "\n";
    return 2;
  }
  const std::uintmax_t size = std::filesystem::file_size(name, error);
  const bool cut = !error && size > kDescribedBytes;
  std::string bytes(cut ? kDescribedBytes : 0, '\0');
  if (cut) {
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  } else {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (in.bad()) {
    std::cerr << "velkora-dump: Lesefehler in " << name << "\n";
    return 2;
  }
  bool kat = mode == 2 || (mode == 0 && EndsWithKat(name));
  std::cout << name << "\n";
  if (cut)
    std::cout << "** Die Datei hat " << size << " Bytes; beschrieben sind nur die ersten "
              << bytes.size() << ". **\n";
  std::cout << (kat ? DescribeKatFile(bytes) : DescribeControlFile(bytes));
  // A description that did not reach its reader (a full disk, a closed pipe) is no result.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "velkora-dump: Die Ausgabe kann nicht geschrieben werden.\n";
    return 2;
  }
  return !cut && (kat || DecodeControlFile(bytes).complete) ? 0 : 1;
}
