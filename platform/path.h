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

// Whether two paths are written alike by the system's rule for names: byte
// for byte on Linux; on Windows without regard to letter case, with '/' and
// '\\' alike. Nothing is looked up on disk.
bool same_path_text(const std::string& a, const std::string& b);

}  // namespace platform
