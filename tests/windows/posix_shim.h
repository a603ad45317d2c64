// The few POSIX conveniences the shared unit tests use, for their Windows
// build (included ahead of every test source there). Nothing of the
// programs goes through here.
#pragma once

#include <direct.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

#include <cstdlib>
#include <string>

// A fresh directory from a template ending in XXXXXX, made in place. (A
// template under /tmp names the same folder under Wine, whose current drive
// is the Linux root.)
inline char* mkdtemp(char* pattern) {
  const std::string original = pattern;
  for (int attempt = 0; attempt < 100; ++attempt) {
    strcpy(pattern, original.c_str());
    if (_mktemp_s(pattern, original.size() + 1) != 0) return nullptr;
    if (_mkdir(pattern) == 0) return pattern;
  }
  return nullptr;
}

inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
inline int setenv(const char* name, const char* value, int /*overwrite*/) {
  return _putenv_s(name, value);
}
inline long random() { return std::rand(); }

// Windows has no FIFOs; the test that makes one is left out of the run (see
// CMakeLists.txt), this only lets its source build.
#include <cerrno>
inline int mkfifo(const char*, int) {
  errno = ENOSYS;
  return -1;
}
// Nor owners of files (left out of the run as well).
inline int lchown(const char*, int, int) {
  errno = ENOSYS;
  return -1;
}

// A file's times, to whole seconds (what the programs look at).
#include <sys/utime.h>

#include <ctime>
#ifndef AT_FDCWD
#define AT_FDCWD (-100)
#endif
inline int utimensat(int, const char* path, const struct timespec times[2], int) {
  struct _utimbuf t {};
  t.actime = times[0].tv_sec;
  t.modtime = times[1].tv_sec;
  return _utime(path, &t);
}

// Windows has no user rights of this kind to test: files are shared or kept
// by share modes and security descriptors. The tests that need an ordinary
// user's rights skip themselves, as they do for root on Linux.
inline int geteuid() { return 0; }

// The sysop's signals do not exist on Windows; the tests that raise them
// are left out of the run (see CMakeLists.txt) or skip those rows, these
// only let their sources build.
#include <csignal>
#ifndef SIGHUP
#define SIGHUP 1
#endif
#ifndef SIGUSR1
#define SIGUSR1 10
#endif
#ifndef SIGUSR2
#define SIGUSR2 12
#endif
