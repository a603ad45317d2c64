// Asking the system what a user could do with a file, without doing it:
// the setup check (tavrcheck) reports which of the door's files the board's
// user could open, and must itself open, create or lock nothing.
#pragma once

#include <string>

#include "platform/status.h"

namespace platform {

// What is under a name (followed through symbolic links): `other` is a
// socket or anything else that is neither of the named kinds.
enum class FileKind { missing, regular, directory, other, fifo, device };
FileKind file_kind(const std::string& path);

// Whether the process's real user and groups may read (`write` false) or
// read and write (`write` true) the file `path`, as the permission bits and
// the file system say (faccessat(2) with the real ids; on Windows the
// read-only attribute). Nothing is opened. *status (may be null) on false:
// Step::open with the system's error (EACCES, EROFS, ENOENT, ...).
// As root the answer is yes for every file of a writable file system,
// whatever its mode: see running_as_root().
bool may_use(const std::string& path, bool write, Status* status = nullptr);

// Whether the real user may create a file in the directory `dir` (write and
// search rights on it). "" is the current directory.
bool may_create_in(const std::string& dir, Status* status = nullptr);

// "owner bbs:bbs, mode 0644" for what is under `path` (ids where a name is
// unknown), so a check run as root can show whose a file is; "" when it
// cannot be examined, and on Windows.
std::string owner_and_mode(const std::string& path);

// True when the process runs with root rights (an administrator's on
// Windows is not told apart: false there), for whom may_use() says yes to
// nearly everything.
bool running_as_root();

// Whether only root could change what is under `path` (followed through
// symbolic links): it is root's and neither its group nor others may write
// it. With `sticky_guards`, a directory that others may write but whose
// sticky bit is set (as /tmp) counts as root's alone too: nobody else may
// rename or remove a name of root's in it. False when it cannot be
// examined; always true on Windows, which has no root.
bool only_root_may_change(const std::string& path, bool sticky_guards);

// The absolute path of `path` with every symbolic link, "." and ".."
// resolved (realpath(3)); "" when it cannot be resolved.
std::string canonical_path(const std::string& path);

}  // namespace platform
