#pragma once
// The screen helpers every screen is built from: the frame, waiting for a key out of a set,
// blanking rows, the colour chart and the code page 437 capitals. The direct cell operations
// (WriteTextAttr, ReadScreenText, PutText, PutTextTabs), StuffKeyboard, Beep and RunShell are
// the toolkit's and the command processor's, in platform/.
#include <string>
#include <string_view>

#include "platform/command/command.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"

// The last key WaitKey returned: one character, or character 0 and the scan code.
extern std::string KeyResult;
extern std::string AnswerKey;  // KeyResult in capitals
// Both as at the program's start.
void ResetScreenKeys();

// The text form of a key as KeyResult holds it.
std::string KeyText(Key key);
// KeyResult of an extended key, e.g. ExtendedKeyText(59) for F1.
std::string ExtendedKeyText(int scan);

void DrawFrame();
void WaitKey(std::string_view allowed);
void ClearRows(int row, int count);
void ShowColourChart(int row);
std::string ToUpper(std::string_view text);
