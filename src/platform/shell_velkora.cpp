#include <string>
#include <vector>

#include "platform/catalogue_viewer.h"
#include "platform/command.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/settings.h"

namespace {

// The words of the catalogue command from platform.ini (UTF-8); "..." keeps blanks in a word.
std::vector<std::string> CommandWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inQuotes = false, haveWord = false;
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
      haveWord = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (haveWord) words.push_back(word);
      word.clear();
      haveWord = false;
    } else {
      word += c;
      haveWord = true;
    }
  }
  if (haveWord) words.push_back(word);
  return words;
}

}  // namespace

// VELKORA: starts the catalogue program that the platform settings name, with the arguments of
// the command line after its own words. It runs as a host program, each word one argument.
// Without one it starts the catalogue viewer on the current drive (or the drive typed after it).
int ShellVelkora(const ShellCommand& command, std::string& output) {
  std::vector<std::string> words = CommandWords(Settings().catalogueCommand);
  if (words.empty()) {
    if (auto viewer = FindCatalogueViewer()) {
      ShellCommand host;
      host.name = Utf8ToCp437(viewer->string());
      host.arguments = command.arguments;
      if (host.arguments.empty()) host.arguments.push_back(std::string(1, CurrentDrive()) + ":");
      host.redirect = command.redirect;
      host.appendRedirect = command.appendRedirect;
      return RunHostCommand(host, output);
    }
    output +=
        "Kein Katalogprogramm eingerichtet: in platform.ini unter [catalogue] "
        "command = ... eintragen.\r\n"_cp;
    return 1;
  }
  ShellCommand host;
  // The host command runner takes code page 437 words, as typed at the prompt.
  host.name = Utf8ToCp437(words.front());
  for (std::size_t i = 1; i < words.size(); ++i) host.arguments.push_back(Utf8ToCp437(words[i]));
  host.arguments.insert(host.arguments.end(), command.arguments.begin(), command.arguments.end());
  host.redirect = command.redirect;
  host.appendRedirect = command.appendRedirect;
  return RunHostCommand(host, output);
}
