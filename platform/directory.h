// The process's current directory: the door works in its own directory
// during a visit and gives the board back the one it was started in.
#pragma once

#include <string>

namespace platform {

// The current directory, "" when it cannot be read.
std::string current_directory();
bool change_directory(const std::string& path);

}  // namespace platform
