/*
 * Makes the ncurses console the system console; a null from its open() passes through unchanged.
 */
#include "platform/console/curses_console.h"
#include "platform/console/system_console.h"

namespace platform {

std::unique_ptr<Console> open_system_console() { return CursesConsole::open(); }

const char* const kSystemConsoleNeeds = "a terminal (is TERM set?)";

}  // namespace platform
