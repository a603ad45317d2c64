/*
 * Reads and sets the working directory through the wide-character Win32 calls.
 */
#include <windows.h>

#include "platform/directory.h"
#include "platform/win32_text.h"

namespace platform {

std::string current_directory() {
  wchar_t buffer[MAX_PATH + 1];
  DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buffer);
  // A buffer too small yields the size needed, above MAX_PATH here, not a length.
  return n > 0 && n <= MAX_PATH ? narrow(std::wstring(buffer, n)) : std::string();
}

bool change_directory(const std::string& path) { return SetCurrentDirectoryW(widen(path).c_str()); }

}  // namespace platform
