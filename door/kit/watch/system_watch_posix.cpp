#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "door/kit/line/system.h"
#include "door/kit/watch/system_watch.h"

namespace kitsys {
namespace {

// A connect that has not gone through after this long: nobody answers.
constexpr int kConnectLimitMs = 1000;
constexpr int kConnectRetryMs = 50;
// Descriptors the door keeps free for the visit's own files: a watcher
// that would take one of them is closed.
constexpr rlim_t kReservedDescriptors = 32;

// The bound socket file, for watch_stop and the crash handler: its
// directory (held open), its name there, and the file itself.
int bound_dir = -1;
char bound_name[32] = {};
dev_t bound_dev = 0;
ino_t bound_ino = 0;

// For a crash: removes the socket file of the listener (signal-safe, run by
// the line layer's crash handler).
void remove_in_handler() {
  if (bound_dir >= 0 && bound_name[0] != '\0') unlinkat(bound_dir, bound_name, 0);
}

// A descriptor above the standard three: one the system handed out as 0, 1
// or 2 (the program was started with them closed) is moved up, so that
// nothing meant for the terminal reaches a socket.
int above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

int unix_socket(bool non_blocking) {
  return above_standard(
      socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0), 0));
}

int open_directory(const std::string& directory) {
  return above_standard(
      open(directory.empty() ? "." : directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool make_address(const std::string& name, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (name.empty() || name.size() >= sizeof address.sun_path) return false;
  memcpy(address.sun_path, name.c_str(), name.size() + 1);
  return true;
}

// bind or connect on `name` relative to the directory `dir_fd`: run with
// that directory made current for the one call, then the old one again.
// errno is the call's.
template <class Call>
int in_directory(int dir_fd, Call call) {
  const int here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) return -1;
  int result = -1;
  if (fchdir(dir_fd) == 0) {
    result = call();
    const int saved = errno;
    if (fchdir(here) != 0) result = -1;
    errno = saved;
  }
  close(here);
  return result;
}

int connect_at(int dir_fd, int fd, const sockaddr_un& address) {
  return in_directory(dir_fd, [&] {
    return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  });
}

// Clears the way for a new socket file: nothing there, or a socket nobody
// listens on. A socket that answers, or one whose listener takes no more
// connections (a non-blocking connect says EAGAIN at once), is someone's.
bool clear_stale(int dir_fd, const sockaddr_un& address) {
  struct stat st {};
  if (fstatat(dir_fd, address.sun_path, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISSOCK(st.st_mode)) return false;
  const int fd = unix_socket(true);
  if (fd < 0) return false;
  const bool dead = connect_at(dir_fd, fd, address) != 0 && errno == ECONNREFUSED;
  close(fd);
  return dead && unlinkat(dir_fd, address.sun_path, 0) == 0;
}

void (*bound_hook)(int dir_fd, const char* name) = nullptr;

// The socket file is born with mode 0600: bind creates it under the umask.
// No mode is set afterwards through the name, which by then may be a link
// another user swapped in.
bool bind_private(int dir_fd, int fd, const sockaddr_un& address) {
  const mode_t was = umask(0177);
  const int bound = in_directory(dir_fd, [&] {
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  });
  umask(was);
  if (bound == 0 && bound_hook) bound_hook(dir_fd, address.sun_path);
  return bound == 0;
}

// The process at the other end of a connected socket, as the kernel saw it
// connect (or listen).
bool peer_of(int fd, ucred& peer) {
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
}

bool leaves_reserve(int fd) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  return static_cast<rlim_t>(fd) + kReservedDescriptors < limit.rlim_cur;
}

void set_non_blocking(int fd, bool on) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

void sleep_ms(int ms) {
  timespec pause{0, ms * 1'000'000L};
  nanosleep(&pause, nullptr);
}

// The door's program as a running process shows it: the file itself, and
// its full name ("" when /proc cannot tell the directory's).
struct DoorProgram {
  struct stat file {};
  std::string path;
};

// A file a process runs or maps, as /proc names it: the door's program
// when it is that file, or when it is the file once named `path` that has
// since been replaced (the kernel adds " (deleted)" to an unlinked name).
bool is_door(const DoorProgram& door, dev_t dev, ino_t ino, const std::string& name) {
  if (ino != 0 && dev == door.file.st_dev && ino == door.file.st_ino) return true;
  return !door.path.empty() && name == door.path + " (deleted)";
}

std::string link_text(const std::string& link) {
  char text[4096];
  const ssize_t n = readlink(link.c_str(), text, sizeof text);
  return n > 0 && static_cast<size_t>(n) < sizeof text ? std::string(text, static_cast<size_t>(n))
                                                       : "";
}

// An emulator's name: qemu-user (qemu-aarch64, qemu-arm-static, ...),
// which runs another machine's program in its own process.
bool is_emulator(const std::string& exe) {
  const size_t slash = exe.rfind('/');
  return exe.compare(slash == std::string::npos ? 0 : slash + 1, 5, "qemu-") == 0;
}

// Whether the process `pid` has the door's program mapped: a program run
// through an emulator shows the emulator as its /proc/<pid>/exe, and the
// program itself only among its mappings.
bool maps_door(pid_t pid, const DoorProgram& door) {
  const std::string maps = "/proc/" + std::to_string(pid) + "/maps";
  FILE* file = fopen(maps.c_str(), "re");
  if (file == nullptr) return false;
  bool found = false;
  char line[4096];
  while (!found && fgets(line, sizeof line, file) != nullptr) {
    unsigned int dev_major = 0, dev_minor = 0;
    unsigned long long inode = 0;
    int name_at = 0;
    if (sscanf(line, "%*s %*s %*s %x:%x %llu %n", &dev_major, &dev_minor, &inode, &name_at) < 3 ||
        inode == 0) {
      continue;
    }
    std::string name(line + name_at);
    if (!name.empty() && name.back() == '\n') name.pop_back();
    found = is_door(door, makedev(dev_major, dev_minor), static_cast<ino_t>(inode), name);
  }
  fclose(file);
  return found;
}

// The listener's process runs `program` of the directory `dir_fd` as the
// directory's owner, as this user, or (a directory its group may write, as
// the package's root-owned sticky door directory is) in the directory's
// group, whose members alone could have made the socket there (see
// watch_connect). Without /proc the program cannot be told; the user still
// is. When it is not the door, `listener` says who it is.
bool door_listens(int fd, int dir_fd, const std::string& program, std::string& listener) {
  ucred peer{};
  struct stat dir {};
  if (!peer_of(fd, peer) || fstat(dir_fd, &dir) != 0) return false;
  const bool of_the_group = (dir.st_mode & S_IWGRP) != 0 && peer.gid == dir.st_gid;
  if (peer.uid != dir.st_uid && peer.uid != geteuid() && !of_the_group) {
    listener = "runs as uid " + std::to_string(peer.uid);
    return false;
  }
  struct stat own {};
  if (stat("/proc/self/exe", &own) != 0) return true;
  DoorProgram door;
  if (fstatat(dir_fd, program.c_str(), &door.file, 0) != 0) return false;
  const std::string dir_path = link_text("/proc/self/fd/" + std::to_string(dir_fd));
  if (!dir_path.empty()) door.path = dir_path + (dir_path.back() == '/' ? "" : "/") + program;
  const std::string exe_link = "/proc/" + std::to_string(peer.pid) + "/exe";
  const std::string exe = link_text(exe_link);
  struct stat runs {};
  const bool known = stat(exe_link.c_str(), &runs) == 0;
  if (is_door(door, known ? runs.st_dev : 0, known ? runs.st_ino : 0, exe)) return true;
  if (is_emulator(exe) && maps_door(peer.pid, door)) return true;
  listener = "runs " + (exe.empty() ? "a program this user cannot see" : exe);
  return false;
}

// A connect that goes through within the limit: 0, else -1 with errno
// (ETIMEDOUT when the listener never took it).
int connect_within_limit(int dir_fd, int fd, const sockaddr_un& address) {
  for (int waited = 0;; waited += kConnectRetryMs) {
    if (connect_at(dir_fd, fd, address) == 0) return 0;
    if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = ETIMEDOUT;
      socklen_t size = sizeof error;
      if (poll(&p, 1, kConnectLimitMs) > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
      errno = error;
      return error == 0 ? 0 : -1;
    }
    if (errno != EAGAIN && errno != EINTR) return -1;
    if (waited >= kConnectLimitMs) {
      errno = ETIMEDOUT;
      return -1;
    }
    sleep_ms(kConnectRetryMs);
  }
}

}  // namespace

void watch_set_bound_hook(void (*hook)(int dir_fd, const char* name)) { bound_hook = hook; }

int watch_listen(const std::string& directory, const std::string& name) {
  sockaddr_un address;
  if (!make_address(name, address) || name.size() >= sizeof bound_name) return -1;
  const int dir_fd = open_directory(directory);
  if (dir_fd < 0) return -1;
  int fd = -1;
  struct stat st {};
  if (clear_stale(dir_fd, address) && (fd = unix_socket(true)) >= 0 &&
      bind_private(dir_fd, fd, address) && listen(fd, kMaxWatchers) == 0 &&
      fstatat(dir_fd, address.sun_path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode)) {
    bound_dir = dir_fd;
    memcpy(bound_name, address.sun_path, name.size() + 1);
    bound_dev = st.st_dev;
    bound_ino = st.st_ino;
    kitsys::set_crash_cleanup(remove_in_handler);
    return fd;
  }
  if (fd >= 0) close(fd);
  close(dir_fd);
  return -1;
}

int watch_accept(int listen_fd, bool* from_root) {
  for (;;) {
    int fd = above_standard(accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd < 0) return -1;
    ucred peer{};
    if (peer_of(fd, peer) && (peer.uid == 0 || peer.uid == geteuid()) && leaves_reserve(fd)) {
      if (from_root) *from_root = peer.uid == 0;
      return fd;
    }
    close(fd);
  }
}

long watch_send(int fd, const char* data, size_t size) {
  ssize_t n = send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n >= 0) return n;
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

int watch_receive(int fd, char* buffer, size_t size) {
  ssize_t n = recv(fd, buffer, size, MSG_DONTWAIT);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return -1;
  return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

void watch_close(int fd) {
  if (fd >= 0) close(fd);
}

void watch_stop(int listen_fd) {
  if (listen_fd < 0) return;
  kitsys::set_crash_cleanup(nullptr);
  close(listen_fd);
  if (bound_dir < 0) return;
  struct stat st {};
  if (fstatat(bound_dir, bound_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == bound_dev &&
      st.st_ino == bound_ino) {
    unlinkat(bound_dir, bound_name, 0);
  }
  close(bound_dir);
  bound_dir = -1;
  bound_name[0] = '\0';
}

void watch_open_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

bool watch_on_terminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

int watch_connect(const std::string& directory, const std::string& name, const std::string& program,
                  WatchReach& reach, std::string* listener) {
  reach = WatchReach::no_visit;
  sockaddr_un address;
  if (!make_address(name, address)) return -1;
  const int dir_fd = open_directory(directory);
  if (dir_fd < 0) return -1;
  int fd = unix_socket(true);
  if (fd >= 0 && connect_within_limit(dir_fd, fd, address) != 0) {
    if (errno == EACCES || errno == EPERM) reach = WatchReach::other_user;
    if (errno == ETIMEDOUT) reach = WatchReach::no_answer;
    close(fd);
    fd = -1;
  }
  std::string who;
  if (fd >= 0 && !door_listens(fd, dir_fd, program, who)) {
    reach = WatchReach::not_the_door;
    if (listener) *listener = who;
    close(fd);
    fd = -1;
  }
  close(dir_fd);
  if (fd < 0) return -1;
  set_non_blocking(fd, false);
  reach = WatchReach::ok;
  return fd;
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
  return (p[0].revents ? 1 : 0) | (p[1].revents ? 2 : 0);
}

std::vector<int> watch_socket_nodes(const std::string& directory) {
  std::vector<int> nodes;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return nodes;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    const size_t length = strlen(name);
    if (length < 9 || length > 13 || strncasecmp(name, "TAVR", 4) != 0 ||
        strcasecmp(name + length - 4, ".SOK") != 0) {
      continue;
    }
    std::string digits(name + 4, length - 8);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode)) {
      nodes.push_back(std::stoi(digits));
    }
  }
  closedir(dir);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace kitsys
