// The operating-system side of the watch socket: a Unix-domain socket in the
// door directory through which the sysop's tavrwatch sees and steers a visit.
// Only the door's own user and root may attach: the socket file is born with
// mode 0600 and every peer's credentials are checked on accept. The door
// directory may be writable by others (a shared doors tree), so neither side
// trusts a socket file it finds there: the door leaves alone one it did not
// make, and a watcher talks only to a door of that directory.
//
// Sockets are bound and reached by their name relative to the door
// directory: a Unix socket's full name is limited to 107 bytes, a door
// directory's path is not. No watch socket is ever descriptor 0, 1 or 2.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kitsys {

// At most this many watchers at once; the next is told so and closed.
// Root's watchers have places of their own, as many again past these: the
// board's user may fill the eight (any of its programs can connect), and
// the sysop working as root is never locked out by them.
inline constexpr int kMaxWatchers = 8;
inline constexpr int kMaxRootWatchers = 8;

// Listens at `name` in `directory`; a crash of the door removes the socket
// file (the line layer's crash cleanup) until watch_stop. A socket file left there by a door that
// was killed is replaced; a socket something else listens on (even one that
// takes no more connections), or a file there that is no socket, is left
// alone and the visit runs unwatched. Returns the listening descriptor
// (non-blocking), or -1.
int watch_listen(const std::string& directory, const std::string& name);
// A test build's hook, run the moment the socket file `name` is bound in
// the directory `dir_fd` (another user's move at the worst time); the
// shipped program sets none.
void watch_set_bound_hook(void (*hook)(int dir_fd, const char* name));
// A waiting watcher of this user or root (non-blocking), or -1 when none is
// waiting. Other peers are closed at once, and so is one that would leave
// the door too few descriptors for the visit's own files. *from_root (may
// be null) tells whether the watcher is root's.
int watch_accept(int listen_fd, bool* from_root = nullptr);
// Sends what the watcher takes now, without waiting: the count of bytes
// taken (0 when its buffer is full), -1 when it is gone.
long watch_send(int fd, const char* data, size_t size);
// Reads what is waiting, without waiting: > 0 bytes, 0 none, -1 gone.
int watch_receive(int fd, char* buffer, size_t size);
void watch_close(int fd);
// Closes the listener and removes its socket file, unless another door
// has put its own there meanwhile.
void watch_stop(int listen_fd);

// --- The watcher's side ----------------------------------------------------

// How a watcher's attempt to reach a door's socket ended.
enum class WatchReach {
  ok,
  no_visit,      // no socket, or nobody listens on it (a killed door's)
  other_user,    // the socket is another user's: no right to attach
  no_answer,     // a connect that did not finish within a second
  not_the_door,  // the listener is no `program` of the directory run by
                 // the directory's owner or by this user: nothing is sent
};

// Makes sure descriptors 0, 1 and 2 are open (on /dev/null where they were
// closed), so that nothing opened later takes their place.
void watch_open_standard_descriptors();
// True when standard input and standard output are both terminals.
bool watch_on_terminal();

// Connects to `name` in `directory` and checks who listens there: the
// connected descriptor with `reach` ok, else -1 and why. The listener is
// the door when its process runs as the directory's owner or as this
// user, and runs the directory's `program`: its /proc/<pid>/exe is that
// file, or names it "<path> (deleted)" (the program was replaced during
// the visit, as a package upgrade does); under an emulator (an exe named
// qemu-*) the program is found the same way among its mappings. With
// not_the_door, *listener (may be null) says who listens instead: "runs
// <program>" or "runs as uid <n>" (unescaped).
int watch_connect(const std::string& directory, const std::string& name, const std::string& program,
                  WatchReach& reach, std::string* listener = nullptr);
// Sends all bytes (blocking); false when the door is gone.
bool watch_send_all(int fd, const char* data, size_t size);
// Waits up to timeout_ms until `a` or `b` has input: bit 1 for `a`, bit 2
// for `b` (hang-ups and errors count as input); 0 on timeout or a signal.
int watch_wait(int a, int b, int timeout_ms);
// The nodes whose socket files lie in `directory` (names of the form
// TAVR<node>.SOK, any case), in ascending order.
std::vector<int> watch_socket_nodes(const std::string& directory);

}  // namespace kitsys
