// The platform.ini reader on any bytes, and the screen that names its mistakes: the settings are
// always usable (a known diskette format, the default drives kept) and the screen ends on a key.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console/display.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/host/settings.h"
#include "platform/console/video.h"
#include "program/platform_problems.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NullDisplay display;
  InstallDisplay(&display);
  std::string text(reinterpret_cast<const char*>(data), size);
  PlatformSettings settings = ParsePlatformSettings(text, "/velkora");
  if (!settings.drives.count('A') || !settings.drives.count('B') || settings.drives.count('C'))
    std::abort();
  for (const auto& [letter, drive] : settings.drives) {
    if (letter < 'A' || letter > 'Z' || drive.path.empty()) std::abort();
    switch (drive.formatKb) {
      case 360:
      case 720:
      case 1200:
      case 1440:
      case 2880:
        break;
      default:
        std::abort();
    }
  }
  if (settings.printerFile.empty()) std::abort();
  ScriptedKeys keys({keys::kEnter});
  InstallKeySource(&keys);
  ResetVideo();
  ShowPlatformProblems(settings.problems);
  if (keys.Remaining() != 0 && !settings.problems.empty()) std::abort();
  InstallKeySource(nullptr);
  return 0;
}
