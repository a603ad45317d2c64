// The process environment: the board's variables (RA, QUICK, PCB, BBS, TASK)
// that point the door at its drop files and its node.
#pragma once

#include <string>

namespace platform {

// The value of the environment variable `name`, "" when it is not set;
// `is_set` (when given) tells an empty value from a missing one.
std::string environment_value(const char* name, bool* is_set = nullptr);

}  // namespace platform
