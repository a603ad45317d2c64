// What the system under the tests offers. The same test sources build for
// Linux and for Windows (run under Wine); a row or test that needs what
// Windows has not skips itself on one of these, so every other row of its
// table still runs there.
#pragma once

namespace os_traits {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// POSIX signals to raise (Windows has console events instead).
inline constexpr bool kHasSignals = !kWindows;
// Unix permission bits, other users (nobody), and links of another user.
inline constexpr bool kHasUnixRights = !kWindows;
// FIFOs and devices (/dev/zero) under a file's name.
inline constexpr bool kHasFifos = !kWindows;
// Two names differing only in case are two files.
inline constexpr bool kNamesHaveCase = !kWindows;
// The system's path separator is '/' (on Windows '\\', and its root is "\\").
inline constexpr bool kSlashSeparator = !kWindows;
// A file another program may hold is saved as a temporary renamed over it
// (on Windows a file held deny-all cannot be renamed over: it is rewritten
// in place through its handle, so no temporary can stand in the way).
inline constexpr bool kSavesThroughATemporary = !kWindows;

}  // namespace os_traits
