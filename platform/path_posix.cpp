#include <limits.h>
#include <unistd.h>

#include "platform/path.h"

namespace platform {

char path_separator() { return '/'; }

bool same_path_text(const std::string& a, const std::string& b) { return a == b; }

std::string own_directory(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    // A program replaced while it runs reads as "<path> (deleted)"; the
    // directory in front is still where it was started from.
    return directory_part(std::string(buf, static_cast<size_t>(n)));
  }
  if (argv0) return directory_part(argv0);
  return "";
}

}  // namespace platform
