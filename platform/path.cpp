#include "platform/path.h"

#include <limits.h>
#include <unistd.h>

namespace platform {

namespace {

size_t last_of(const std::string& path, const char* separators) {
  return path.find_last_of(separators);
}

}  // namespace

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

std::string directory_part(const std::string& path) {
  size_t cut = last_of(path, "/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string base_name(const std::string& path) {
  size_t cut = last_of(path, "/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace platform
