// The program's own location and path text helpers.
#pragma once

#include <string>

namespace platform {

// The running program's directory, from /proc/self/exe, ending in '/'.
// Falls back to `argv0`'s directory, then to "" (the current directory).
std::string own_directory(const char* argv0 = nullptr);

// The separator the system writes in paths: '/' on Linux, '\\' on Windows
// (where '/' is accepted as well).
char path_separator();

// Cuts `path` after its last separator ('/' or '\\'); the separator stays.
// A path without one gives "".
std::string directory_part(const std::string& path);

// What follows the last '/', '\\' or ':' of `path`.
std::string base_name(const std::string& path);

}  // namespace platform
