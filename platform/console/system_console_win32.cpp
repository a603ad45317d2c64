/*
 * Makes the Win32 console the system console; a null from its open() passes through unchanged.
 */
#include "platform/console/system_console.h"
#include "platform/console/win32_console.h"

namespace platform {

std::unique_ptr<Console> open_system_console() { return Win32Console::open(); }

const char* const kSystemConsoleNeeds = "a console window";

}  // namespace platform
