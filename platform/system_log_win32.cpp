// The Windows board's system log: TAVR.LOG beside TAVR.EXE (see
// system_log.h for why a file and not the application event log). Each
// line is one append: "2027-01-02 06:31:48 <line>" and CR LF, written
// through FILE_APPEND_DATA so two nodes' lines never land on each other;
// readers and other nodes may have the file open meanwhile.
#include <windows.h>

#include <cstdio>

#include "platform/clock.h"
#include "platform/path.h"
#include "platform/system_log.h"
#include "platform/win32_text.h"

namespace platform {

std::string system_log_default_place() { return own_directory() + "TAVR.LOG"; }

void system_log_write(const std::string& place, const std::string& line) {
  const std::tm now = clock().local_time();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", now.tm_year + 1900,
                now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  const std::string text = stamp + line + "\r\n";
  HANDLE file = CreateFileW(widen(place).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace platform
