// Message boxes with an OK button. Without a display they are written to standard error.
#pragma once

#include <string>

// Shows a message box and returns when it is dismissed.
void ShowMessageBox(const std::string& caption, const std::string& text);

// The program's own title, the caption of messages that have no caption of their own.
extern const char* const ProgramTitle;

// Shows the text with the program's title and ends the process with a non-zero status, without
// the shutdown sequence. Used when the program cannot go on (a missing library, a refused shader).
[[noreturn]] void FatalError(const std::string& text);
