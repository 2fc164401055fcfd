/*
 * Appends a fixed message to output and returns 1, whatever the arguments.
 */
#include "platform/command.h"

int ShellDir(const ShellCommand&, std::string& output) {
  output += "Befehl noch nicht vorhanden\r\n";
  return 1;
}
