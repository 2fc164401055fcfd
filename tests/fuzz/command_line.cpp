// The command processor's command-line parser on any bytes.
#include <cstdint>
#include <string>

#include "platform/command/command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  ShellCommand command = ParseCommandLine(line);
  (void)command;
  return 0;
}
