/*
 * Carries a local stream socket between a listening process and those that connect to it, and
 * finds such sockets in a directory. The listening side goes through watch_listen, watch_accept,
 * then watch_send and watch_receive, which do not block, and ends with watch_stop. The connecting
 * side uses watch_connect, watch_send_all and watch_wait, which may block. The path and identity
 * of the bound file are kept for the whole process, so it has one listening socket on record at a
 * time.
 */
#include "door/kit/system_watch.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kitsys {
namespace {

// The bound socket file, for watch_stop and the crash handler.
char bound_path[sizeof(sockaddr_un::sun_path)] = {};
// Device and inode identify the file this process made, so watch_stop leaves alone another one
// that has since taken the same path.
dev_t bound_dev = 0;
ino_t bound_ino = 0;

bool make_address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // The terminating NUL must fit too: with Linux's 108-byte sun_path, the longest path is 107
  // bytes.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int unix_socket() { return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// True when a door still listens at `address`.
bool someone_listens(const sockaddr_un& address) {
  int fd = unix_socket();
  if (fd < 0) return false;
  bool live = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return live;
}

// Clears the way for a new socket file: nothing there, or a dead socket.
bool clear_stale(const sockaddr_un& address) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link at this path is refused as a non-socket,
  // whatever it points to.
  if (lstat(address.sun_path, &st) != 0) return errno == ENOENT;
  if (!S_ISSOCK(st.st_mode) || someone_listens(address)) return false;
  return unlink(address.sun_path) == 0;
}

// The socket file is born with mode 0600: bind creates it under the umask.
bool bind_private(int fd, const sockaddr_un& address) {
  // 0777 without 0177 leaves 0600. The umask belongs to the whole process, so it is put back right
  // after bind, whether or not that worked.
  const mode_t was = umask(0177);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(was);
  return bound && chmod(address.sun_path, 0600) == 0;
}

bool peer_allowed(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == 0 || peer.uid == geteuid();
}

void set_non_blocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

int watch_listen(const std::string& path) {
  sockaddr_un address;
  if (!make_address(path, address) || !clear_stale(address)) return -1;
  int fd = unix_socket();
  if (fd < 0) return -1;
  struct stat st {};
  if (!bind_private(fd, address) || listen(fd, 4) != 0 || lstat(address.sun_path, &st) != 0) {
    close(fd);
    return -1;
  }
  // watch_accept relies on this: its loop ends with -1 when no connection is waiting, instead of
  // blocking.
  set_non_blocking(fd);
  memcpy(bound_path, address.sun_path, sizeof bound_path);
  bound_dev = st.st_dev;
  bound_ino = st.st_ino;
  return fd;
}

int watch_accept(int listen_fd) {
  for (;;) {
    int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return -1;
    if (peer_allowed(fd)) return fd;
    close(fd);
  }
}

// Returns the bytes taken, which may be fewer than size, 0 when the caller should try again later,
// and -1 when the connection failed. MSG_NOSIGNAL turns a closed peer into an error instead of a
// SIGPIPE.
long watch_send(int fd, const char* data, size_t size) {
  ssize_t n = send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n >= 0) return n;
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

int watch_receive(int fd, char* buffer, size_t size) {
  ssize_t n = recv(fd, buffer, size, MSG_DONTWAIT);
  if (n > 0) return static_cast<int>(n);
  // recv gives 0 when the peer has closed; here that becomes -1, as 0 means nothing has arrived
  // yet.
  if (n == 0) return -1;
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

void watch_close(int fd) {
  if (fd >= 0) close(fd);
}

void watch_stop(int listen_fd, const std::string& path) {
  if (listen_fd < 0) return;
  close(listen_fd);
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && st.st_dev == bound_dev && st.st_ino == bound_ino) {
    unlink(path.c_str());
  }
  bound_path[0] = '\0';
}

// Runs in a signal handler, hence just a fixed array and unlink, which POSIX allows there.
// watch_stop empties the path, after which this does nothing.
void watch_remove_in_handler() {
  if (bound_path[0] != '\0') unlink(bound_path);
}

int watch_connect(const std::string& path, int& error) {
  sockaddr_un address;
  // make_address sets no errno, so its failure is named beforehand. The value has meaning only
  // when -1 is returned.
  error = ENAMETOOLONG;
  if (!make_address(path, address)) return -1;
  int fd = unix_socket();
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  // Saved before close, which may change errno.
  error = errno;
  if (fd >= 0) close(fd);
  return -1;
}

bool watch_send_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int watch_wait(int a, int b, int timeout_ms) {
  pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  if (poll(p, 2, timeout_ms) <= 0) return 0;
  // Bit 1 stands for a, bit 2 for b, 3 for both. A hang-up or error counts as ready too, so the
  // following read can discover it.
  return (p[0].revents ? 1 : 0) | (p[1].revents ? 2 : 0);
}

std::vector<int> watch_socket_nodes(const std::string& directory) {
  std::vector<int> nodes;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return nodes;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    const size_t length = strlen(name);
    // Four letters, one to five digits and a four-character ending: TAVR12.SOK has length 10 and
    // gives 12. Five digits at most also keep stoi within int.
    if (length < 9 || length > 13 || strncasecmp(name, "TAVR", 4) != 0 ||
        strcasecmp(name + length - 4, ".SOK") != 0) {
      continue;
    }
    std::string digits(name + 4, length - 8);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat st {};
    // The name is joined on without a separator, so a directory that is not empty must end in a
    // slash.
    if (lstat((directory + name).c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      nodes.push_back(std::stoi(digits));
    }
  }
  closedir(dir);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace kitsys
