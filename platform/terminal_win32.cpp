#include <windows.h>

#include "platform/terminal.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace platform {

void enable_ansi_output() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

// The console takes UTF-16; the programs send it code page 437 bytes.
bool locale_is_utf8() { return false; }

void print_console(const std::string& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) {
    // Code page 437 as the system knows it: bytes 0-127 stay as they are.
    const int size = static_cast<int>(text.size());
    std::wstring wide(text.empty() ? 0 : MultiByteToWideChar(437, 0, text.data(), size, nullptr, 0),
                      L'\0');
    if (!wide.empty())
      MultiByteToWideChar(437, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace platform
