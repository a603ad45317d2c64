// A board with TAVR.EXE on node 2: the door's folder (TAVR.EXE, TAVR.CFG,
// the host game's INFO.2 and PWL2.CFG in one place) and a drop/ folder the
// board writes the caller's drop file into, named by BBSDir.
//
// The caller reaches the door over one of three lines, all behind Line:
// the harness's pseudo-terminal (starts cooked, answers the cursor probe),
// the harness's pipes, or a socket the door inherits (DOOR32.SYS names its
// descriptor), which the test process speaks telnet on.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/harness/terminal.h"

namespace remote {

inline constexpr int kNode = 2;
inline constexpr int kWaitMs = 8000;
inline constexpr size_t kLedgerRecord = 41;  // TAVR.DAT record
inline constexpr size_t kNoteRecord = 715;   // NOTE.<player> record
// The descriptor number the door inherits its socket as.
inline constexpr int kSocketFd = 7;
// A shortened second of the line's own limits (Board::shorten_line_limits),
// for rows that would otherwise sit out the inactivity limit, a stalled
// write or the probe's wait; what they expect shrinks alike. Tests that pin
// the real limits keep the real second.
inline constexpr int kShortSecondMs = 250;

enum class Transport { pty, pipe, socket };
const char* name_of(Transport t);

// DOOR.SYS in its 52-line form for a remote ANSI caller with `minutes`.
std::string door_sys(const std::string& user = "Sam Spaniel", const std::string& minutes = "60");
// DOOR32.SYS for a caller on socket descriptor kSocketFd (comm type 2).
std::string door32_sys(const std::string& user = "Sam Spaniel", const std::string& minutes = "60");

class Board {
 public:
  // `node_config_extra` lines are added to PWL2.CFG after Node and BBSDir.
  explicit Board(const std::string& node_config_extra = "");
  bool ok() const { return ok_; }

  harness::TestDir dir;
  std::string exe;
  std::string drop_dir() const { return dir.file("drop/"); }
  bool write_drop(const std::string& name, const std::string& bytes) const {
    return dir.write_file("drop/" + name, bytes);
  }
  // "TAVR.EXE /N:2" started in the drop folder, as a board starts doors.
  harness::Options options() const;
  // The door's line limits count seconds of `second_ms` (the test build's
  // TAVR_TEST_LINE_SECOND_MS).
  void shorten_line_limits(int second_ms) { line_second_ms_ = second_ms; }

 private:
  bool ok_ = false;
  int line_second_ms_ = 0;  // 0: the real second
};

// The caller's side of one visit, whatever carries it.
class Line {
 public:
  virtual ~Line() = default;
  virtual bool started() const = 0;
  virtual pid_t pid() const = 0;
  virtual bool send(const std::string& bytes) = 0;
  // Every byte the door sent the caller (for a telnet socket: as sent,
  // commands and doubled 0xFF included).
  virtual const std::string& raw() const = 0;
  virtual bool wait_for(const std::string& bytes, int timeout_ms, size_t from) = 0;
  virtual int wait_exit(int timeout_ms) = 0;
  virtual bool signal(int sig) = 0;
  // The caller hangs up: pty master closed, standard input closed, socket
  // closed.
  virtual void close_line() = 0;
  // What the door wrote where no caller should see it: standard error on
  // pipes; standard output and error beside a socket. "" on a pty, where
  // the two are the caller's screen.
  virtual std::string off_line() const { return ""; }
};

// A board whose drop file suits `t`: DOOR32.SYS naming the socket, else
// DOOR.SYS; nullptr when it cannot be made.
std::unique_ptr<Board> board_with_drop_file(Transport t, const std::string& node_config_extra = "");

// Starts the board's door on `t`. A pipe or socket line answers the cursor
// probe itself (a code page 437 terminal: the cursor moves three columns)
// unless `answer_probe` is false; the pty's emulator answers it anyway
// when `answer_probe`.
std::unique_ptr<Line> start(const Board& board, Transport t, bool answer_probe = true);

// The door on an inherited socket, started by the test itself: the door's
// standard input is /dev/null, its standard output and error a pipe the
// test reads (console()), and descriptor kSocketFd the socket's door end.
class SocketDoor : public Line {
 public:
  SocketDoor(const harness::Options& options, bool answer_probe);
  ~SocketDoor() override;
  bool started() const override { return pid_ > 0; }
  pid_t pid() const override { return pid_; }
  bool send(const std::string& bytes) override;
  const std::string& raw() const override { return raw_; }
  bool wait_for(const std::string& bytes, int timeout_ms, size_t from) override;
  int wait_exit(int timeout_ms) override;
  bool signal(int sig) override;
  void close_line() override;
  // What the door wrote to standard output and error.
  const std::string& console() const { return console_; }
  std::string off_line() const override { return console_; }
  // Reads what is waiting for up to timeout_ms.
  void pump(int timeout_ms);
  // The caller's end of the socket (non-blocking), for a test that writes
  // on it from a thread of its own while this object reads.
  int caller_socket() const { return sock_; }

 private:
  bool reap(bool block);
  void maybe_answer_probe();

  pid_t pid_ = -1;
  int sock_ = -1;
  int console_fd_ = -1;
  bool answer_probe_ = true;
  bool probe_answered_ = false;
  bool exited_ = false;
  int exit_code_ = harness::kStillRunning;
  std::string raw_, console_;
};

// False when `path` is too long for a Unix socket's name.
bool unix_address(const std::string& path, sockaddr_un& address);

// A watcher of the test's own: connected to the door's watch socket at
// `path`, reading and writing only as the test does. -1 when it cannot
// connect (at once, with `non_blocking`, when the listener takes no more
// connections).
int attach(const std::string& path, bool non_blocking = false);

// Holds a whole file the way another node's deny-all open does.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// Runs body(i) for every i < count, each on a thread of its own, and waits
// for all: a table of visits takes as long as its slowest row. Make every
// Board first: a program copied while another thread starts a child stays
// open for writing in that child, and its own start then fails ("text file
// busy").
void in_parallel(size_t count, const std::function<void(size_t)>& body);

// Monotonic milliseconds.
long long now_ms();

}  // namespace remote
