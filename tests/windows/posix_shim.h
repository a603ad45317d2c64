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

// Windows has no user rights of this kind to test: files are shared or kept
// by share modes and security descriptors. The tests that need an ordinary
// user's rights skip themselves, as they do for root on Linux.
inline int geteuid() { return 0; }

// The sysop's signals do not exist on Windows; their test is left out of
// the run (see CMakeLists.txt), these only let its source build.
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
