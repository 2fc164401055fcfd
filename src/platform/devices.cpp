/*
 * Lets the program write to the screen or the printer by device name through one channel. Screen
 * text appears at once, while printer text collects in the channel until Close hands it over as
 * one job. The job goes as UTF-8 to the configured print command or, when none is set, unchanged
 * to the end of the printer file.
 */
#include "platform/devices.h"

#include <fstream>
#include <vector>

#include "platform/command.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/host_process.h"
#include "platform/settings.h"
#include "platform/video.h"

namespace fs = std::filesystem;

namespace {

fs::path PrinterFile() {
  const fs::path& file = PlatformIni().printerFile;
  return file.is_absolute() ? file : ProgramFolder() / file;
}

bool AppendToFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, so that a failure while flushing the last bytes counts too.
  out.close();
  return !out.fail();
}

// Code page 437 with CR LF as UTF-8 with LF, for a host program.
std::string HostText(std::string_view cp437) {
  std::string utf8;
  utf8.reserve(cp437.size());
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    char c = cp437[i];
    // The CR of a pair is dropped and its LF makes the line end; a lone CR makes one as well.
    // "A\r\nB\rC" becomes "A\nB\nC".
    if (c == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
    if (c == '\r' || c == '\n') {
      utf8 += '\n';
    } else {
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    }
  }
  return utf8;
}

}  // namespace

bool RunPrintCommand(const std::string& commandLine, std::string_view utf8Text) {
  ShellCommand parsed = ParseCommandLine(commandLine);
  if (parsed.name.empty()) return false;
  HostProcess process;
  process.arguments.push_back(parsed.name);
  process.arguments.insert(process.arguments.end(), parsed.arguments.begin(),
                           parsed.arguments.end());
  process.input = HostProcess::Input::kText;
  process.inputText = utf8Text;
  // The command's messages would land in the middle of the full-screen display.
  process.output = HostProcess::Output::kNull;
  process.errorsToNull = true;
  HostResult run = RunHostProcess(process);
  return run.started && run.code == 0;
}

DeviceChannel::~DeviceChannel() {
  Close();
}

bool DeviceChannel::Open(std::string_view device) {
  // A print job still collected goes out before the channel changes device; an unknown name then
  // leaves the channel closed.
  Close();
  std::string name = UpperAscii(device);
  // One closing colon is dropped, so "lpt1:" means LPT1.
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (name == "SCRN") {
    kind_ = Kind::kScreen;
  } else if (name == "LPT1" || name == "PRN") {
    kind_ = Kind::kPrinter;
    pending_.clear();
  } else {
    return false;
  }
  return true;
}

void DeviceChannel::Write(std::string_view text) {
  if (kind_ == Kind::kScreen) WriteText(text);
  if (kind_ == Kind::kPrinter) pending_ += text;
}

void DeviceChannel::EndLine() {
  if (kind_ == Kind::kScreen) ::EndLine();
  if (kind_ == Kind::kPrinter) pending_ += "\r\n";
}

bool DeviceChannel::Close() {
  Kind kind = kind_;
  // The kind and the text are both taken out first, so a second Close, such as the destructor's,
  // prints nothing again.
  kind_ = Kind::kClosed;
  if (kind != Kind::kPrinter) return true;
  std::string text;
  text.swap(pending_);
  if (text.empty()) return true;
  const std::string& command = PlatformIni().printerCommand;
  if (!command.empty()) return RunPrintCommand(command, HostText(text));
  return AppendToFile(PrinterFile(), text);
}
