// The mount table of Linux: /proc/self/mountinfo, this process's view (a
// mount namespace of its own included).
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/mounts_system.h"

namespace platform {

bool system_mount_holding(const std::string& canonical, Mount* mount) {
  // A machine of containers has a few thousand mounts at most; the read
  // stops at 8 MiB whatever the file says.
  constexpr size_t kMostRead = size_t{8} << 20;
  const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string table;
  char buffer[16384];
  for (ssize_t n; table.size() < kMostRead && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
    table.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return mount_in_table(table, canonical, mount);
}

}  // namespace platform
