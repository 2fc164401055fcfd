/*
 * Drives DeviceChannel through open, write, end of line and close for the screen, a printer file
 * and printer commands. Text goes in as code page 437 bytes, and for a printer the result of Close
 * tells whether the job succeeded.
 */
#include "platform/command/devices.h"

#include <gtest/gtest.h>

#include "platform/host/settings.h"
#include "platform/console/video.h"
#include "session.h"

namespace {

TEST(Devices, ScreenIsTeletypeOutputThatScrolls) {
  Session s;
  DeviceChannel screen;
  ASSERT_TRUE(screen.Open("scrn:"));
  // Row 25 is the last, so the line end after "unten" scrolls it up to row 24.
  Locate(25, 1);
  screen.Write("unten");
  screen.EndLine();
  screen.Write(Cp("weiter ä"));
  EXPECT_TRUE(screen.Close());
  EXPECT_EQ(s.RowTrimmed(24), "unten");
  EXPECT_EQ(s.RowTrimmed(25), "weiter ä");
}

TEST(Devices, PrinterFileGetsCodePage437WithCrLfAppended) {
  Session s;
  s.WriteFile("LPT1.PRN", "alt\r\n");
  DeviceChannel printer;
  ASSERT_TRUE(printer.Open("LPT1:"));
  printer.Write(Cp("Größe"));
  printer.EndLine();
  EXPECT_EQ(s.ReadFile("LPT1.PRN"), "alt\r\n");  // handed over when the channel closes
  EXPECT_TRUE(printer.Close());
  EXPECT_EQ(s.ReadFile("LPT1.PRN"), "alt\r\n" + Cp("Größe") + "\r\n");
}

TEST(Devices, PrintCommandsAreRunWithoutAShellAndReportFailure) {
  Session s;
  struct Case {
    std::string command;
    bool printed;
  } cases[] = {
      {"tee " + (s.Folder() / "out.txt").string(), true},
      {"false", false},
      {"kein-solcher-befehl-da", false},
      {"   ", false},
      {"head -c 1", true},  // stops reading early: no SIGPIPE ends the program
  };
  for (const auto& c : cases) {
    PlatformIni().printerCommand = c.command;
    DeviceChannel printer;
    ASSERT_TRUE(printer.Open("LPT1"));
    // 20000 lines of 45 bytes make 900000, more than a pipe usually holds, so writing to "head -c
    // 1" really meets a reader that has gone.
    for (int i = 0; i < 20000; ++i) {
      printer.Write(Cp("Zeile mit ü; $(echo nein) `x` | und > nicht"));
      printer.EndLine();
    }
    EXPECT_EQ(printer.Close(), c.printed) << c.command;
  }
  std::string out = s.ReadFile("out.txt");
  // The command gets UTF-8 with LF: 43 characters, with ü as two bytes, and the line end make 45.
  EXPECT_EQ(out.substr(0, 45), "Zeile mit ü; $(echo nein) `x` | und > nicht\n");
  EXPECT_FALSE(s.FileExists("nicht"));
}

TEST(Devices, UnknownDevicesDoNotOpen) {
  Session s;
  DeviceChannel channel;
  EXPECT_FALSE(channel.Open("COM1:"));
  EXPECT_FALSE(channel.IsOpen());
}

}  // namespace
