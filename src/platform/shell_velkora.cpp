#include "platform/command.h"

int ShellVelkora(const ShellCommand&, std::string& output) {
  output += "Befehl noch nicht vorhanden\r\n";
  return 1;
}
