#pragma once
// Every notice of one build, in the order the phases raise them: texts left out and why, lines
// cut or wrapped, characters replaced, texts read in another character set, menu entries without
// a text and texts in no menu, control-file warnings, program files missing, images of an earlier
// set left behind. The phases still show their own pages; the build shows the whole list once
// more at its end and writes it to VELKORA.LOG. Another front end (the batch build) takes each
// notice as it arises through the listener.
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_clock.h"

// Empties the list and notes the time; the listener stays. Called as a build starts.
void ResetBuildReport();
// When ResetBuildReport was last called: the build's date and time for VELKORA.LOG.
DosDateTime BuildStartTime();
// Adds one notice: one logical line of code page 437 text, without leading blanks (a screen may
// wrap it). A notice equal to one already in the list is not added again. The listener, if any,
// gets it at once.
void AddBuildNotice(std::string notice);
// The notices of the current (or last) build, in order.
const std::vector<std::string>& BuildNotices();

// Called with every notice as it is added (code page 437; Cp437ToUtf8 turns it into UTF-8 for a
// host stream). An empty function removes the listener.
using BuildNoticeListener = std::function<void(const std::string& notice)>;
void SetBuildNoticeListener(BuildNoticeListener listener);
