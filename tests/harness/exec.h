// Starting a program of this build in place of the current process.
//
// In a cross build the tests run under qemu-user (the toolchain's
// CMAKE_CROSSCOMPILING_EMULATOR), and so do the programs they start: the
// kernel refuses to start a program of the target's machine itself
// (ENOEXEC), while the host's own programs (/bin/sh) start as they are.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#ifndef TAVR_TEST_EMULATOR
#define TAVR_TEST_EMULATOR ""
#endif

namespace harness {

// The emulator's path, or "" in a native build.
inline constexpr const char* kEmulator = TAVR_TEST_EMULATOR;

// A command line of this build's program for a host program to run (sh -c,
// setpriv): the emulator comes first in a cross build.
inline std::vector<std::string> with_emulator(std::vector<std::string> argv) {
  if (*kEmulator) argv.insert(argv.begin(), kEmulator);
  return argv;
}

// A shell command's start that runs a program of this build (popen).
inline std::string shell_program(const std::string& path) {
  return *kEmulator ? std::string(kEmulator) + " " + path : path;
}

// execve(argv[0], argv, envp), and through the emulator when the kernel
// refuses the program as not of this machine. Returns only on failure.
// Plain system calls only: safe between fork and exec.
inline int exec_program(char* const argv[], char* const envp[]) {
  execve(argv[0], argv, envp);
  if (errno != ENOEXEC || !*kEmulator) return -1;
  char* args[256];
  args[0] = const_cast<char*>(kEmulator);
  int n = 0;
  while (argv[n] && n < 254) {
    args[n + 1] = argv[n];
    ++n;
  }
  args[n + 1] = nullptr;
  execve(kEmulator, args, envp);
  return -1;
}

}  // namespace harness
