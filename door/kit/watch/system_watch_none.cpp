// A system without Unix-domain sockets: no door offers a watch socket, and
// there is none to attach to.
#include "door/kit/watch/system_watch.h"

namespace kitsys {

int watch_listen(const std::string&, const std::string&) { return -1; }
void watch_set_bound_hook(void (*)(int, const char*)) {}
int watch_accept(int, bool*) { return -1; }
long watch_send(int, const char*, size_t) { return -1; }
int watch_receive(int, char*, size_t) { return -1; }
void watch_close(int) {}
void watch_stop(int) {}
void watch_open_standard_descriptors() {}
bool watch_on_terminal() { return false; }
int watch_connect(const std::string&, const std::string&, const std::string&, WatchReach& reach,
                  std::string*) {
  reach = WatchReach::no_visit;
  return -1;
}
bool watch_send_all(int, const char*, size_t) { return false; }
int watch_wait(int, int, int) { return 0; }
std::vector<int> watch_socket_nodes(const std::string&) { return {}; }

}  // namespace kitsys
