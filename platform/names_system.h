// The calls on names of each system (names_posix.cpp, names_win32.cpp) that
// the save through a temporary (replace.cpp) builds its names with.
#pragma once

#include <string>

namespace platform {

// The directory part of `path` with its separator ('/'; on Windows '/', '\\'
// or a drive's ':'), or "" for a bare name.
std::string directory_of(const std::string& path);

// Whether two names are one name to the system: byte for byte on POSIX
// systems, without regard to case on Windows. Nothing is looked up on disk.
bool same_name(const std::string& a, const std::string& b);

}  // namespace platform
