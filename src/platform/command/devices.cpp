#include "platform/command/devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/command/command.h"
#include "platform/text/cp437.h"
#include "platform/dos/drives.h"
#include "platform/host/host_process.h"
#include "platform/console/keyboard.h"
#include "platform/host/settings.h"
#include "platform/console/video.h"

namespace fs = std::filesystem;

namespace {

fs::path PrinterFile() {
  const fs::path& file = PlatformIni().printerFile;
  return file.is_absolute() ? file : ProgramFolder() / file;
}

// Whether path, taken lexically, lies in folder.
bool LexicallyInside(const fs::path& path, const fs::path& folder) {
  fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

// The printer file's name for a message: its name in the program folder, else its host path
// (UTF-8).
std::string PrinterFileName(const fs::path& file) {
  fs::path shown =
      LexicallyInside(file, ProgramFolder())
          ? file.lexically_normal().lexically_relative(ProgramFolder().lexically_normal())
          : file;
  return shown.string();
}

// Appends to the printer file. One in the program folder must be a plain file there: a link
// that leads outside the folder is refused, as on any drive (checked on the file opened, so
// that a link swapped in meanwhile cannot slip through). A file that platform.ini names
// elsewhere (a printer device) is written as it is. Returns the cause of a failure, or nothing.
std::optional<int> AppendToPrinterFile(const fs::path& path, std::string_view bytes) {
  bool inFolder = LexicallyInside(path, ProgramFolder());
  if (inFolder) {
    // Before the open, which would create a missing file at the link's far end.
    std::error_code error;
    auto real = RealHostPath(path);
    fs::path folder = fs::canonical(ProgramFolder(), error);
    if (error || !real || !LexicallyInside(*real, folder))
      return kDosErrorOutsideDrive;
  }
  int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (inFolder ? O_NONBLOCK : 0);
  int file = open(path.c_str(), flags, 0666);
  if (file < 0) return errno == ENXIO ? kDosErrorNotAFile : errno;
  std::optional<int> failure;
  if (inFolder) {
    struct stat info {};
    std::error_code error;
    fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(file), error);
    fs::path folder = fs::canonical(ProgramFolder(), error);
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode))
      failure = kDosErrorNotAFile;
    else if (error || !LexicallyInside(real, folder))
      failure = kDosErrorOutsideDrive;
  }
  for (std::size_t at = 0; !failure && at < bytes.size();) {
    ssize_t put = write(file, bytes.data() + at, bytes.size() - at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failure = put < 0 ? errno : ENOSPC;
      break;
    }
    at += static_cast<std::size_t>(put);
  }
  if (close(file) != 0 && !failure) failure = errno;
  return failure;
}

// Code page 437 with CR LF as UTF-8 with LF, for a host program.
std::string HostText(std::string_view cp437) {
  std::string utf8;
  utf8.reserve(cp437.size());
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    char c = cp437[i];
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

std::optional<Cause> RunPrintCommand(const std::string& commandLine, std::string_view utf8Text) {
  ShellCommand parsed = ParseCommandLine(commandLine);
  HostProcess process;
  if (!parsed.name.empty()) process.arguments.push_back(parsed.name);
  process.arguments.insert(process.arguments.end(), parsed.arguments.begin(),
                           parsed.arguments.end());
  process.input = HostProcess::Input::kText;
  process.inputText = utf8Text;
  // The command's messages would land in the middle of the full-screen display.
  process.output = HostProcess::Output::kNull;
  process.errorsToNull = true;
  // A spooler that never ends is given up with ESC.
  process.giveUp = [] { return TakeTypedEscape(); };
  HostResult run = RunHostProcess(process);
  if (run.started && run.code == 0 && !run.givenUp) return std::nullopt;
  if (run.givenUp) return Cause(FailedStep::kPrintGivenUp, 0, parsed.name);
  if (!run.started) return Cause(FailedStep::kPrintNotFound, run.startError, parsed.name);
  if (run.code > 128) return Cause(FailedStep::kPrintEnded, 0, parsed.name);
  return Cause(FailedStep::kPrintStatus, run.code, parsed.name);
}

DeviceChannel::~DeviceChannel() {
  Close();
}

bool DeviceChannel::Open(std::string_view device) {
  Close();
  std::string name = UpperAscii(device);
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

std::string PrinterDestination() {
  const std::string& command = PlatformIni().printerCommand;
  if (!command.empty()) return Utf8ToCp437(command);
  return Utf8ToCp437(PrinterFileName(PrinterFile()));
}

bool DeviceChannel::Close() {
  Kind kind = kind_;
  kind_ = Kind::kClosed;
  failure_ = Cause();
  if (kind != Kind::kPrinter) return true;
  std::string text;
  text.swap(pending_);
  if (text.empty()) return true;
  const std::string& command = PlatformIni().printerCommand;
  if (!command.empty()) {
    std::optional<Cause> failed = RunPrintCommand(command, HostText(text));
    if (!failed) return true;
    failure_ = std::move(*failed);
    return false;
  }
  fs::path file = PrinterFile();
  if (auto error = AppendToPrinterFile(file, text)) {
    failure_ = Cause(FailedStep::kCall, *error, PrinterFileName(file));
    return false;
  }
  return true;
}
