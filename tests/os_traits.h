// What the system under the tests offers. The same test sources build for
// Linux and for Windows (run under Wine); a row or test that needs what
// Windows has not skips itself on one of these, so every other row of its
// table still runs there.
#pragma once

namespace os_traits {

#ifdef _WIN32
// POSIX signals to raise (Windows has console events instead).
inline constexpr bool kHasSignals = false;
// Unix permission bits, other users (nobody), and links of another user.
inline constexpr bool kHasUnixRights = false;
// FIFOs and devices (/dev/zero) under a file's name.
inline constexpr bool kHasFifos = false;
// Two names differing only in case are two files.
inline constexpr bool kNamesHaveCase = false;
// The system's path separator is '/' (on Windows '\\', and a path the door
// joins with '/' is spelled differently though it names the same file).
inline constexpr bool kSlashSeparator = false;
// A file another program may hold is saved as a temporary renamed over it
// (on Windows a file held deny-all cannot be renamed over: it is rewritten
// in place through its handle, so no temporary can stand in the way).
inline constexpr bool kSavesThroughATemporary = false;
#else
inline constexpr bool kHasSignals = true;
inline constexpr bool kHasUnixRights = true;
inline constexpr bool kHasFifos = true;
inline constexpr bool kNamesHaveCase = true;
inline constexpr bool kSlashSeparator = true;
inline constexpr bool kSavesThroughATemporary = true;
#endif

}  // namespace os_traits
