#pragma once
// The character devices the system opens for output: "SCRN:" (teletype output on the screen,
// scrolling at the bottom) and "LPT1:" (the printer, as the platform settings say: by default
// code page 437 bytes with CR LF appended to the file LPT1.PRN in the program folder, or UTF-8
// text on the standard input of a host print command).
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/error_texts.h"

class DeviceChannel {
 public:
  DeviceChannel() = default;
  ~DeviceChannel();
  DeviceChannel(const DeviceChannel&) = delete;
  DeviceChannel& operator=(const DeviceChannel&) = delete;

  // The device name without regard to case, with or without the colon. False for an unknown one.
  bool Open(std::string_view device);
  bool IsOpen() const { return kind_ != Kind::kClosed; }
  void Write(std::string_view text);  // code page 437
  void EndLine();
  // Hands the printer its text; false when the file could not be written or the print command
  // failed, and Failure says why (for DosCauseText: "LPT1.PRN: keine Datei (ein Verzeichnis
  // oder Gerät)", "Druckbefehl lpr nicht gefunden").
  bool Close();
  const Cause& Failure() const { return failure_; }

 private:
  enum class Kind { kClosed, kScreen, kPrinter };
  Kind kind_ = Kind::kClosed;
  std::string pending_;  // printer text, code page 437 with CR LF
  Cause failure_;
};

// Where LPT1: puts a print, for the message after it: the print command of platform.ini, or the
// printer file's name in the program folder (else its host path); code page 437.
std::string PrinterDestination();

// Runs a host print command (program and arguments split on blanks, found on the PATH, no shell)
// with the text on its standard input; its own output is discarded. Nothing when it exited with
// 0; otherwise why not.
std::optional<Cause> RunPrintCommand(const std::string& commandLine, std::string_view utf8Text);
