// velkora-dump: shows what a build wrote. A control file section by section, record by record
// (texts as UTF-8 with shortened runs expanded, numbers as byte values), or a KAT file record
// by record.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "catalogue_format/catalogue_decoder.h"

namespace {

void Usage() {
  std::cerr << "Aufruf: velkora-dump [--ass | --kat] DATEI\n"
               "  Zeigt VELKORA.ASS abschnittsweise oder eine KAT-Datei satzweise.\n"
               "  Ohne Schalter entscheidet die Endung: .KAT ist eine KAT-Datei.\n"
               "  Ende 0: gelesen; 1: Steuerdatei unvollständig; 2: Aufruf- oder Lesefehler.\n";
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
      Usage();
      return 0;
    } else if (name.empty() && !argument.starts_with("--")) {
      name = argument;
    } else {
      Usage();
      return 2;
    }
  }
  if (name.empty()) {
    Usage();
    return 2;
  }
  std::error_code error;
  std::ifstream in;
  // A folder or a pipe is no file to describe (and reading one would fail or block).
  if (std::filesystem::is_regular_file(name, error)) in.open(name, std::ios::binary);
  if (!in.is_open() || !in) {
    std::cerr << "velkora-dump: " << name << " kann nicht gelesen werden\n";
    return 2;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::cerr << "velkora-dump: Lesefehler in " << name << "\n";
    return 2;
  }
  bool kat = mode == 2 || (mode == 0 && EndsWithKat(name));
  std::cout << name << "\n";
  if (kat) {
    std::cout << DescribeKatFile(bytes);
    return 0;
  }
  std::cout << DescribeControlFile(bytes);
  return DecodeControlFile(bytes).complete ? 0 : 1;
}
