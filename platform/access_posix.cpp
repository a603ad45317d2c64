/*
 * Answers questions about a path, and about the process's own user, keeping no state between
 * calls. The two permission checks share a helper that hands errno to the caller's Status, while
 * the descriptive queries turn a failure into missing, false or an empty string.
 */
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/access.h"

namespace platform {

FileKind file_kind(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link is reported as its target, and a dangling one as
  // missing like any other failure.
  if (::stat(path.c_str(), &st) != 0) return FileKind::missing;
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::directory;
  if (S_ISFIFO(st.st_mode)) return FileKind::fifo;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKind::device;
  return FileKind::other;
}

namespace {

// faccessat without AT_EACCESS checks the real user and group, the ones a
// sysop who runs the check under the board's account has.
bool real_user_may(const std::string& path, int mode, Status* status) {
  if (::faccessat(AT_FDCWD, path.c_str(), mode, 0) == 0) return true;
  return report(status, Status::failed(Step::open, path, errno));
}

}  // namespace

bool may_use(const std::string& path, bool write, Status* status) {
  return real_user_may(path, write ? (R_OK | W_OK) : R_OK, status);
}

bool may_create_in(const std::string& dir, Status* status) {
  return real_user_may(dir.empty() ? "." : dir, W_OK | X_OK, status);
}

std::string owner_and_mode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "";
  const struct passwd* user = ::getpwuid(st.st_uid);
  const struct group* group = ::getgrgid(st.st_gid);
  char mode[8];
  // 07777 drops the file type bits but keeps setuid, setgid and sticky: 0100644 prints as 0644,
  // 041777 as 1777.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return "owner " + (user ? std::string(user->pw_name) : std::to_string(st.st_uid)) + ":" +
         (group ? std::string(group->gr_name) : std::to_string(st.st_gid)) + ", mode " + mode;
}

bool running_as_root() { return ::getuid() == 0 || ::geteuid() == 0; }

bool only_root_may_change(const std::string& path, bool sticky_guards) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || st.st_uid != 0) return false;
  // Mode 0755 passes here. 1777 has write bits for others, so it passes only for a directory with
  // sticky_guards set: sticky keeps them from renaming or removing root's entries.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return sticky_guards && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

std::string canonical_path(const std::string& path) {
  char* resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!resolved) return "";
  std::string out(resolved);
  // Given nullptr, realpath allocates the result itself, so it is freed here once copied.
  std::free(resolved);
  return out;
}

}  // namespace platform
