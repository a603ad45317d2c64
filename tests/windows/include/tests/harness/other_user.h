// The Windows build's stand-in for the harness that runs part of a test as
// the ordinary user "nobody". Windows has no such user to become: files are
// kept from others by share modes and security descriptors, which the
// Windows tests exercise themselves. The shared tests that need it are left
// out of the run (see ../../../CMakeLists.txt); this only lets them build.
#pragma once

#include <functional>

namespace harness {

inline constexpr int kNobody = 65534;
inline constexpr int kNogroup = 65534;

inline bool as_nobody(const std::function<bool()>&) { return false; }

}  // namespace harness
