// The field operations and the number conversions on any bytes: the first byte chooses the field
// width and column, the next bytes up to a 0xFF 0xFF pair are the value, the rest are key pairs.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/display.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "ui/fields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static NullDisplay display;
  InstallDisplay(&display);
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);

  (void)FormatNumber("##.##", ValueOfText(bytes));
  (void)FormatNumber("#####", ValueOfText(bytes));

  const int width = data[0] % 90;
  const int column = 1 + data[0] / 90 * 30;
  std::size_t split = bytes.find("\xff\xff", 1);
  std::string value = bytes.substr(1, split == std::string::npos ? 0 : split - 1);
  std::size_t keysFrom = split == std::string::npos ? 1 : split + 2;
  ScriptedKeys script;
  for (std::size_t i = keysFrom; i + 1 < bytes.size(); i += 2)
    script.Add(Key{data[i], data[i + 1]});
  script.Add(Key{13, 0});
  script.Add(Key{13, 0});  // EditField edits once more after a filtered character
  InstallKeySource(&script);
  ClearTypeAhead();
  ResetVideo();
  try {
    std::string shown = value;
    ShowField(12, column, width, shown);
    if (!shown.empty()) LineEdit(12, column, shown);
    EditField(14, column + 1, width, value);
    FormatCost(16, column, value);
  } catch (const ScriptEnded&) {
    // A filtered character on every pass runs the script out: that is the end of this input.
  }
  InstallKeySource(nullptr);
  return 0;
}
