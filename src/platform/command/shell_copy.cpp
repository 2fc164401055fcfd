#include <string>
#include <vector>

#include "platform/command/command.h"
#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/dos/file_copy.h"

// COPY source [target] [/V]: one file at a time. A switch may stand alone or follow a path
// directly ("X.BAK/V"). /A and /B are accepted and change nothing: every copy is binary.
int ShellCopy(const ShellCommand& command, std::string& output) {
  std::vector<std::string> paths;
  bool verify = false;
  for (const std::string& argument : command.arguments) {
    auto slash = argument.find('/');
    if (slash != 0) paths.push_back(argument.substr(0, slash));
    while (slash != std::string::npos) {
      auto next = argument.find('/', slash + 1);
      std::string option = UpperAscii(argument.substr(slash + 1, next - slash - 1));
      if (option == "V") {
        verify = true;
      } else if (option != "A" && option != "B") {
        output += "Ungültiger Parameter - /"_cp + option + "\r\n";
        return 1;
      }
      slash = next;
    }
  }
  if (paths.empty()) {
    output += "Erforderlicher Parameter fehlt\r\n";
    return 1;
  }
  if (paths.size() > 2) {
    output += "Zu viele Parameter - " + paths[2] + "\r\n";
    return 1;
  }
  // Without a target the file goes to the root of the current drive under its own name.
  std::string target = paths.size() == 2 ? paths[1] : std::string{CurrentDrive(), ':'};
  const std::string noneCopied = "        0 Datei(en) kopiert\r\n";
  switch (DosCopy(paths[0], target, verify)) {
    case CopyResult::kCopied:
      output += "        1 Datei(en) kopiert\r\n";
      return 0;
    case CopyResult::kSourceMissing:
      output += "Datei nicht gefunden - " + paths[0] + "\r\n" + noneCopied;
      return 1;
    case CopyResult::kBadTarget:
      output += "Ungültiger Pfad - "_cp + target + "\r\n" + noneCopied;
      return 1;
    case CopyResult::kOntoItself:
      output += "Datei kann nicht auf sich selbst kopiert werden\r\n" + noneCopied;
      return 1;
    case CopyResult::kWriteFailed:
      output += "Zieldatei kann nicht geschrieben werden - " + target + "\r\n" + noneCopied;
      return 1;
    case CopyResult::kVerifyFailed:
      output += "Prüffehler beim Schreiben - "_cp + target + "\r\n" + noneCopied;
      return 1;
  }
  return 1;
}
