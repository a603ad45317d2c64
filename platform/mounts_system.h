// Between the mount table's common part (mounts.cpp) and each system's
// (mounts_posix.cpp, mounts_win32.cpp).
#pragma once

#include <string>
#include <string_view>

#include "platform/mounts.h"

namespace platform {

// The system's answer for a canonical path.
bool system_mount_holding(const std::string& canonical, Mount* mount);

// The mount of `canonical` in the mountinfo text `table`.
bool mount_in_table(std::string_view table, const std::string& canonical, Mount* mount);

}  // namespace platform
