/*
 * Lays out a board's folder, starts the door on a pseudo-terminal, on pipes or on an inherited
 * socket, and hands the test one Line to drive whichever it is. Board writes the set-up files and
 * options() turns them into a command line; start() copies those options into the class that suits
 * the transport. Output is not collected in the background on a socket: raw_ and console_ grow
 * inside pump(), which send(), wait_for() and wait_exit() call while they wait. The cursor probe
 * is answered on the same path, so a pipe or socket door gets its answer while the test is
 * waiting.
 */
#include "tests/remote/remote.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "tests/harness/board_files.h"
#include "tests/harness/exec.h"

namespace remote {

namespace {

// A code page 437 terminal's answers to the three cursor reports of the probe.
const std::string kProbeAnswer = "\x1b[1;1R\x1b[1;77R\x1b[1;80R";

std::string lines(const std::vector<std::string>& all) { return harness::crlf_lines(all); }

// A line the harness runs (pseudo-terminal or pipes).
template <class Child>
class HarnessLine : public Line {
 public:
  HarnessLine(const harness::Options& options, bool answer_probe)
      : child_(options), answer_probe_(answer_probe) {}
  bool started() const override { return child_.started(); }
  pid_t pid() const override { return child_.pid(); }
  bool send(const std::string& bytes) override { return child_.send(bytes); }
  const std::string& raw() const override { return child_.raw(); }
  // Looks before it checks the deadline, so a timeout of 0 still finds bytes already read. The
  // probe is answered on each pass because the door may hold back the awaited text until the
  // answer comes.
  bool wait_for(const std::string& bytes, int timeout_ms, size_t from) override {
    const long long deadline = now_ms() + timeout_ms;
    for (;;) {
      maybe_answer_probe();
      if (raw().size() >= from && raw().find(bytes, from) != std::string::npos) return true;
      if (now_ms() >= deadline) return false;
      if (!child_.pump(20)) {
        if (child_.ended()) return false;  // the line closed and nothing more can come
        // The pump had nothing but the child has not ended; the short sleep keeps this from
        // becoming a busy loop.
        usleep(2000);
      }
    }
  }
  int wait_exit(int timeout_ms) override { return child_.wait_exit(timeout_ms); }
  bool signal(int sig) override { return child_.signal(sig); }
  void close_line() override;
  std::string off_line() const override;

 private:
  void maybe_answer_probe();

  Child child_;
  bool answer_probe_;
  bool probe_answered_ = false;
};

// These specialisations must stand before start(), whose make_unique instantiates the class for
// both child types.
template <>
void HarnessLine<harness::Terminal>::close_line() {
  child_.hang_up();
}
template <>
void HarnessLine<harness::Piped>::close_line() {
  child_.close_input();
}
template <>
std::string HarnessLine<harness::Terminal>::off_line() const {
  return "";
}
template <>
std::string HarnessLine<harness::Piped>::off_line() const {
  return child_.err();
}
// The emulator answers for itself.
template <>
void HarnessLine<harness::Terminal>::maybe_answer_probe() {}
template <>
void HarnessLine<harness::Piped>::maybe_answer_probe() {
  // The search covers all of raw(), so a query split over two reads is still found. The query
  // stays in raw() for good, and the flag is what keeps the answer from going out again.
  if (!answer_probe_ || probe_answered_ || raw().find("\x1b[6n") == std::string::npos) return;
  probe_answered_ = true;
  child_.send(kProbeAnswer);
}

}  // namespace

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12345.
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

HeldFile::HeldFile(const std::string& path)
    : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  // The zeroed l_len makes the lock reach to the end of the file however it grows, and this kind
  // of lock needs l_pid 0. It belongs to the open file, not the process, so it also conflicts with
  // another open in this same process. F_OFD_SETLK does not wait: if someone else has the lock,
  // held_ is false.
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

HeldFile::~HeldFile() {
  if (fd_ >= 0) ::close(fd_);
}

void in_parallel(size_t count, const std::function<void(size_t)>& body) {
  std::vector<std::thread> threads;
  // Each thread gets its own copy of body and of i, but what body captured by reference is shared
  // by all of them.
  for (size_t i = 0; i < count; ++i) threads.emplace_back(body, i);
  for (std::thread& t : threads) t.join();
}

const char* name_of(Transport t) {
  switch (t) {
    case Transport::pty:
      return "pty";
    case Transport::pipe:
      return "pipe";
    case Transport::socket:
      return "socket";
  }
  return "?";
}

std::string door_sys(const std::string& user, const std::string& minutes) {
  return harness::door_sys(kNode, user, minutes);
}

std::string door32_sys(const std::string& user, const std::string& minutes) {
  // The second line must be the number SocketDoor puts the socket on in the child; both use
  // kSocketFd.
  return lines({"2", std::to_string(kSocketFd), "38400", "Remote BBS", "1", user, user, "50",
                minutes, "1", std::to_string(kNode)});
}

// False when `path` is too long for a Unix socket's name.
bool unix_address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // The terminating NUL needs a byte too: with Linux's 108-byte sun_path, 107 characters fit and
  // 108 are refused.
  if (path.size() >= sizeof address.sun_path) return false;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A watcher of the test's own: connected to the door's socket, reading and
// writing only as the test does. -1 when it cannot connect (at once, with
// `non_blocking`, when the listener takes no more connections).
int attach(const std::string& path, bool non_blocking) {
  sockaddr_un address;
  if (!unix_address(path, address)) return -1;
  const int fd =
      socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0), 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

Board::Board(const std::string& node_config_extra) {
  if (dir.path().empty()) return;
  exe = dir.install(harness::program("TAVR.EXE"));
  std::vector<std::string> info = {"7",           "3", "0",    "`$Biscuit `7the `@Bold",
                                   "Sam Spaniel", "0", "12000"};
  while (info.size() < 21) info.push_back("0");
  info.push_back("12");
  // Stops at the first step that fails, leaving ok_ false. node_config_extra is appended as it
  // stands, so it must bring its own line ends.
  ok_ = !exe.empty() && dir.make_directory("drop") &&
        dir.write_file("TAVR.CFG", lines({dir.path(), "4", "0"})) &&
        dir.write_file("INFO.2", lines(info)) &&
        dir.write_file("PWL2.CFG",
                       lines({"; node 2", "Node 2", "BBSDir " + drop_dir()}) + node_config_extra);
}

harness::Options Board::options() const {
  harness::Options options({exe, "/N:" + std::to_string(kNode)}, drop_dir());
  // Read when the door is started: shorten_line_limits() has no effect on a door already running.
  if (line_second_ms_ > 0) {
    options.env.push_back("TAVR_TEST_LINE_SECOND_MS=" + std::to_string(line_second_ms_));
  }
  return options;
}

std::unique_ptr<Board> board_with_drop_file(Transport t, const std::string& node_config_extra) {
  const bool socket = t == Transport::socket;
  auto board = std::make_unique<Board>(node_config_extra);
  if (!board->ok() ||
      !board->write_drop(socket ? "DOOR32.SYS" : "DOOR.SYS", socket ? door32_sys() : door_sys())) {
    return nullptr;
  }
  return board;
}

std::unique_ptr<Line> start(const Board& board, Transport t, bool answer_probe) {
  harness::Options options = board.options();
  switch (t) {
    case Transport::pty:
      options.answer_queries = answer_probe;
      return std::make_unique<HarnessLine<harness::Terminal>>(options, answer_probe);
    case Transport::pipe:
      return std::make_unique<HarnessLine<harness::Piped>>(options, answer_probe);
    case Transport::socket:
      return std::make_unique<SocketDoor>(options, answer_probe);
  }
  return nullptr;
}

// ---- The door on an inherited socket ----------------------------------------

SocketDoor::SocketDoor(const harness::Options& options, bool answer_probe)
    : answer_probe_(answer_probe) {
  ::signal(SIGPIPE, SIG_IGN);
  // Returning early from here on leaves pid_ at -1, so started() is false.
  int pair[2], out[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    ::close(pair[0]), ::close(pair[1]);
    return;
  }
  const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Everything the child needs is built before the fork, since another thread may hold the
  // allocator's lock at that moment. argv and envp point into args and env, which must not change
  // after this.
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // No terminal: PATH and the test's own entries.
  std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin"};
  env.insert(env.end(), options.env.begin(), options.env.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* cwd = options.cwd.c_str();
  pid_ = fork();
  if (pid_ == 0) {
    // Between fork and exec: plain system calls only.
    setsid();
    // The standard streams go first: null_fd or out[1] may itself be number 7, which the next step
    // replaces.
    dup2(null_fd, 0), dup2(out[1], 1), dup2(out[1], 2);
    if (pair[1] == kSocketFd) {
      fcntl(kSocketFd, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
    } else {
      dup2(pair[1], kSocketFd);
    }
    // A blocked mask and ignored signals survive exec. Without this reset the door would inherit
    // the SIGPIPE ignored above.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    // Closes 8 and up; 3 to 6 rely on their close-on-exec flags.
    syscall(SYS_close_range, static_cast<unsigned>(kSocketFd) + 1, ~0u, 0u);
    if (*cwd && chdir(cwd) != 0) _exit(127);
    harness::exec_program(argv.data(), envp.data());
    // _exit, so that the test's exit handlers and unflushed buffers do not run a second time in
    // the child.
    _exit(127);
  }
  ::close(pair[1]), ::close(out[1]);
  if (null_fd >= 0) ::close(null_fd);
  sock_ = pair[0];
  console_fd_ = out[0];
  // Affects the caller's end alone; the door's end of the pair stays blocking.
  fcntl(sock_, F_SETFL, O_NONBLOCK);
  fcntl(console_fd_, F_SETFL, O_NONBLOCK);
  if (pid_ < 0) {
    exited_ = true;
    exit_code_ = 127;
  }
}

SocketDoor::~SocketDoor() {
  // The child's setsid made pid_ a group id as well, so the negative kill reaches what the door
  // started; the plain one covers a child not yet that far. Once reaped, the number may belong to
  // another process, hence the exited_ check.
  if (pid_ > 0 && !exited_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  if (sock_ >= 0) ::close(sock_);
  if (console_fd_ >= 0) ::close(console_fd_);
}

bool SocketDoor::send(const std::string& bytes) {
  size_t at = 0;
  const long long deadline = now_ms() + 5000;
  while (at < bytes.size() && sock_ >= 0) {
    ssize_t n = ::write(sock_, bytes.data() + at, bytes.size() - at);
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (now_ms() >= deadline) return false;
      pump(10);  // the door may be waiting for its own output to be read
    } else {
      // With SIGPIPE ignored, writing to a door that has gone ends here as an error.
      return false;
    }
  }
  return at == bytes.size();
}

// Takes at most one read of 4096 bytes from each descriptor per call. poll skips a descriptor of
// -1, so a closed line or console needs no special case.
void SocketDoor::pump(int timeout_ms) {
  pollfd p[2] = {{sock_, POLLIN, 0}, {console_fd_, POLLIN, 0}};
  if (poll(p, 2, timeout_ms) <= 0) return;
  char buffer[4096];
  for (int i = 0; i < 2; ++i) {
    int& fd = i == 0 ? sock_ : console_fd_;
    if (fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      (i == 0 ? raw_ : console_).append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // A console at its end would make every later poll return at once, so it is dropped.
      if (i == 1) {  // the socket stays ours until close_line
        ::close(fd);
        fd = -1;
      }
    }
  }
  maybe_answer_probe();
}

void SocketDoor::maybe_answer_probe() {
  if (!answer_probe_ || probe_answered_ || raw_.find("\x1b[6n") == std::string::npos) return;
  // Set before sending: send() may call pump(), which comes back here.
  probe_answered_ = true;
  send(kProbeAnswer);
}

bool SocketDoor::wait_for(const std::string& bytes, int timeout_ms, size_t from) {
  const long long deadline = now_ms() + timeout_ms;
  for (;;) {
    if (raw_.size() >= from && raw_.find(bytes, from) != std::string::npos) return true;
    const long long left = deadline - now_ms();
    if (left <= 0) return false;
    if (exited_ || reap(false)) {
      // The door has ended, but its last bytes may still be waiting in the socket, so read once
      // more before giving up.
      pump(0);
      if (raw_.find(bytes, from) != std::string::npos) return true;
      return false;
    }
    // Short waits, so the door's exit is noticed within about 20 ms.
    pump(static_cast<int>(std::min(left, 20LL)));
  }
}

bool SocketDoor::reap(bool block) {
  if (pid_ <= 0) return false;
  if (exited_) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return false;
  exited_ = true;
  // An exit with 3 gives 3; death by SIGKILL (9) gives -9.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return true;
}

int SocketDoor::wait_exit(int timeout_ms) {
  const long long deadline = now_ms() + timeout_ms;
  while (!reap(false)) {
    if (now_ms() >= deadline) return harness::kStillRunning;
    // Reading while waiting keeps the door from blocking on a full socket or pipe and never
    // exiting.
    pump(5);
  }
  // Collects output left behind at exit, up to ten reads from each descriptor.
  for (int i = 0; i < 10; ++i) pump(5);
  return exit_code_;
}

bool SocketDoor::signal(int sig) {
  // Reaps first, because kill() succeeds on a child that has exited but was not waited for.
  if (pid_ <= 0 || reap(false)) return false;
  return ::kill(pid_, sig) == 0;
}

void SocketDoor::close_line() {
  if (sock_ >= 0) ::close(sock_);
  // From here send() fails for any bytes and pump() reads the console alone; raw_ keeps what had
  // arrived.
  sock_ = -1;
}

}  // namespace remote
