// The console of the system the program is built for: ncurses on a Linux
// terminal (curses_console.h), the Win32 console on Windows
// (win32_console.h). The build picks one of them, so a program's main does
// not.
#pragma once

#include <memory>

#include "platform/console/console.h"

namespace platform {

// Takes over the console on standard input and output; null when there is
// none to use (nothing is changed then).
std::unique_ptr<Console> open_system_console();

// What the system console needs, for the message when there is none:
// "a terminal (is TERM set?)" on Linux, "a console window" on Windows.
extern const char* const kSystemConsoleNeeds;

}  // namespace platform
