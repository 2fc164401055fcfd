// A file of the program's own that must not outlive the run: registered by its DOS path, it is
// removed at the end unless it was forgotten first.
#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "platform/host/host_process.h"
#include "session.h"

TEST(TemporaryFiles, ARegisteredFileGoesAtTheEndAndAForgottenOneStays) {
  Session session;
  session.WriteFile("VELKORA.DIR", "listing");
  session.WriteFile("KEEP.DIR", "kept");
  int listing = DosRegisterTemporaryFile("C:\\VELKORA.DIR");
  int kept = DosRegisterTemporaryFile("C:\\keep.dir");
  ASSERT_GE(listing, 0);
  ASSERT_GE(kept, 0);
  DosForgetTemporaryFile(kept);
  EndHostChildren();  // what the end of the program runs
  EXPECT_FALSE(session.FileExists("VELKORA.DIR"));
  EXPECT_TRUE(session.FileExists("KEEP.DIR"));
  EXPECT_EQ(DosRegisterTemporaryFile("C:\\..\\OUTSIDE.DIR"), -1) << "no path outside its drive";
}
