// mtools' error output read as a cause: one table gives the cause number and whether the host's
// disk is full, so that a copy's message and the DOS layer's last error say the same.
#include "platform/media/tool_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/text/cp437.h"
#include "platform/text/error_texts.h"

namespace {

TEST(ToolErrors, TheErrorOutputNamesTheCauseAndWhoseDiskIsFull) {
  struct Case {
    const char* errors;
    int cause;
    bool hostFull;
    const char* words;  // as a diskette message and as the DOS layer's last error give them
  };
  for (const Case& c : {
           // A full diskette and a full host disk are two causes with their own words: the dealer
           // takes another diskette for the one, and makes room on the machine for the other.
           Case{"mcopy: Disk full\n", kDosErrorDisketteFull, false, "Diskette voll"},
           Case{"Error writing: No space left on device\n", ENOSPC, true, "Datenträger voll"},
           Case{"open: Disk quota exceeded\n", EDQUOT, true, "Datenträger voll"},
           Case{"init: open: Read-only file system\n", EROFS, false,
                "schreibgeschütztes Dateisystem"},
           Case{"init A: open: Permission denied\n", EACCES, false, nullptr},
           Case{"Operation not permitted\n", EPERM, false, nullptr},
           Case{"read: Input/output error\n", EIO, false, nullptr},
           Case{"", 0, false, nullptr},
           Case{"Cannot initialize '::'\n", 0, false, nullptr},
       }) {
    ToolFailure failure = ClassifyToolErrors(c.errors);
    EXPECT_EQ(failure.cause, c.cause) << c.errors;
    EXPECT_EQ(failure.hostFull, c.hostFull) << c.errors;
    if (c.words) {
      EXPECT_EQ(Cp437ToUtf8(DisketteErrorText(failure.cause)), c.words) << c.errors;
      EXPECT_EQ(Cp437ToUtf8(DosErrorText(failure.cause)), c.words) << c.errors;
    }
  }
}

}  // namespace
