#include <string>
#include <vector>

#include "platform/command/catalogue_viewer.h"
#include "platform/command/command.h"
#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/host/settings.h"

// VELKORA: starts the catalogue program that the platform settings name, with the arguments of
// the command line after its own words. It runs as a host program, each word one argument.
// Without one it starts the catalogue viewer on the current drive (or the drive typed after it).
int ShellVelkora(const ShellCommand& command, std::string& output) {
  // The catalogue command of platform.ini (UTF-8), taken apart as a command line at the prompt.
  ShellCommand configured = ParseCommandLine(PlatformIni().catalogueCommand);
  ShellCommand host;
  if (configured.name.empty()) {
    auto viewer = FindCatalogueViewer();
    if (!viewer) {
      output +=
          "Kein Katalogprogramm eingerichtet: in platform.ini unter [catalogue] "
          "command = ... eintragen.\r\n"_cp;
      return 1;
    }
    host.name = Utf8ToCp437(viewer->string());
    host.arguments = command.arguments;
    if (host.arguments.empty()) host.arguments.push_back(std::string(1, CurrentDrive()) + ":");
  } else {
    // The host command runner takes code page 437 words, as typed at the prompt.
    host.name = Utf8ToCp437(configured.name);
    for (const std::string& word : configured.arguments)
      host.arguments.push_back(Utf8ToCp437(word));
    host.arguments.insert(host.arguments.end(), command.arguments.begin(), command.arguments.end());
  }
  host.redirect = command.redirect;
  host.appendRedirect = command.appendRedirect;
  return RunHostCommand(host, output);
}
