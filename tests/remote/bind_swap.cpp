// Preloaded into the door (LD_PRELOAD) by a watch test: right after the
// door binds its watch socket, another user of a door directory others can
// write makes their move at once: the new socket file is renamed away and a
// symbolic link to $TAVR_TEST_LINK_TARGET put under its name. (Found with a
// pause under a debugger; here it happens every time.)
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

extern "C" int bind(int fd, const sockaddr* address, socklen_t length) {
  using Bind = int (*)(int, const sockaddr*, socklen_t);
  static const Bind real = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "bind"));
  const int result = real(fd, address, length);
  const char* target = getenv("TAVR_TEST_LINK_TARGET");
  if (result == 0 && target && address->sa_family == AF_UNIX) {
    const std::string path = reinterpret_cast<const sockaddr_un*>(address)->sun_path;
    if (rename(path.c_str(), (path + ".moved").c_str()) != 0 ||
        symlink(target, path.c_str()) != 0) {
      _exit(99);
    }
  }
  return result;
}
