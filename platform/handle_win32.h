// The Win32 handle under a File's C runtime descriptor, shared by the
// descriptor calls (descriptor_win32.cpp), the calls on names
// (names_win32.cpp) and the save's calls (replace_win32.cpp). Windows only.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/win32_text.h"

namespace platform {

// GetLastError() as a Status keeps it.
inline int last_os_error() { return static_cast<int>(GetLastError()); }

inline HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A descriptor that owns `h`; closes `h` and gives -1 on failure.
inline int adopt(HANDLE h, bool read_only) {
  if (h == INVALID_HANDLE_VALUE) return -1;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | (read_only ? _O_RDONLY : 0));
  if (fd < 0) CloseHandle(h);
  return fd;
}

inline HANDLE create(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileW(widen(path).c_str(), access, share, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// FILETIME counts 100 ns steps since 1601-01-01; the programs count
// seconds since 1970-01-01.
inline int64_t epoch_seconds(const FILETIME& time) {
  ULARGE_INTEGER t;
  t.LowPart = time.dwLowDateTime;
  t.HighPart = time.dwHighDateTime;
  return static_cast<int64_t>(t.QuadPart / 10000000ULL) - 11644473600LL;
}

}  // namespace platform
