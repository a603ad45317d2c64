// The program's own location on Windows, and the UTF-16 conversions of the
// Win32 API.
#include <windows.h>

#include <vector>

#include "platform/path.h"
#include "platform/win32_text.h"

namespace platform {

std::wstring widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  }
  return out;
}

char path_separator() { return '\\'; }

bool same_path_text(const std::string& a, const std::string& b) {
  std::wstring wa = widen(a), wb = widen(b);
  for (std::wstring* w : {&wa, &wb}) {
    for (wchar_t& c : *w) {
      if (c == L'/') c = L'\\';
    }
  }
  // The file system's own rule: letters compared without regard to case,
  // as NTFS's upper-case table does, whatever the locale.
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

std::string own_directory(const char* argv0) {
  // Long paths: grow the buffer until the whole name fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) break;
    if (n < buffer.size()) return directory_part(narrow(std::wstring(buffer.data(), n)));
    if (buffer.size() >= 32768) break;
    buffer.resize(buffer.size() * 2);
  }
  if (argv0) return directory_part(argv0);
  return "";
}

}  // namespace platform
