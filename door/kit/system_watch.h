// The operating-system side of the watch socket: a Unix-domain socket in the
// door directory through which the sysop's tavrwatch sees and steers a visit.
// Only the door's own user and root may attach: the socket file has mode
// 0600 and every peer's credentials are checked on accept.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kitsys {

// Listens at `path` (mode 0600). A socket file left there by a door that
// was killed is replaced; a live door's socket, or a file there that is no
// socket, is left alone. Returns the listening descriptor (non-blocking), or
// -1: the path is too long, taken, or the directory not writable.
int watch_listen(const std::string& path);
// A waiting watcher of this user or root (non-blocking), or -1 when none is
// waiting. Other peers are closed at once.
int watch_accept(int listen_fd);
// Sends what the watcher takes now, without waiting: the count of bytes
// taken (0 when its buffer is full), -1 when it is gone.
long watch_send(int fd, const char* data, size_t size);
// Reads what is waiting, without waiting: > 0 bytes, 0 none, -1 gone.
int watch_receive(int fd, char* buffer, size_t size);
void watch_close(int fd);
// Closes the listener and removes its socket file, unless another door
// has put its own there meanwhile.
void watch_stop(int listen_fd, const std::string& path);
// For a crash: removes the socket file of the listener (signal-safe).
void watch_remove_in_handler();

// --- The watcher's side ----------------------------------------------------
// Connects to a door's socket: the descriptor, or -1 with `error` set to
// errno (ENOENT or ECONNREFUSED: no visit; EACCES: another user's door).
int watch_connect(const std::string& path, int& error);
// Sends all bytes (blocking); false when the door is gone.
bool watch_send_all(int fd, const char* data, size_t size);
// Waits up to timeout_ms until `a` or `b` has input: bit 1 for `a`, bit 2
// for `b` (hang-ups and errors count as input); 0 on timeout or a signal.
int watch_wait(int a, int b, int timeout_ms);
// The nodes whose socket files lie in `directory` (names of the form
// TAVR<node>.SOK, any case), in ascending order.
std::vector<int> watch_socket_nodes(const std::string& directory);

}  // namespace kitsys
