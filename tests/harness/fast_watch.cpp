// Linked into the test build of TAVR.EXE (bin/fast/): with
// TAVR_TEST_LINK_TARGET=<file> in the environment, another user of a door
// directory others can write makes their move the moment the door has bound
// its watch socket: the new socket file is renamed away and a symbolic link
// to <file> put under its name. (Found with a pause under a debugger; here
// it happens every time, whether the door is linked statically or not.)
// Unset, nothing is installed. The shipped program never links this.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "door/kit/watch/system_watch.h"

namespace {

void swap_link_in(int dir_fd, const char* name) {
  const char* target = std::getenv("TAVR_TEST_LINK_TARGET");
  const std::string moved = std::string(name) + ".moved";
  if (renameat(dir_fd, name, dir_fd, moved.c_str()) != 0 || symlinkat(target, dir_fd, name) != 0) {
    _exit(99);
  }
}

struct Install {
  Install() {
    if (std::getenv("TAVR_TEST_LINK_TARGET")) kitsys::watch_set_bound_hook(swap_link_in);
  }
} install;

}  // namespace
