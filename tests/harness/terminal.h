// End-to-end harness: runs a real program (build/bin/TAVR.EXE, TAVRCFG.EXE)
// the way a bulletin board or a sysop does, and shows the test what the
// caller's screen shows.
//
//   harness::TestDir dir;                          // fresh folder, removed after
//   std::string exe = dir.install(harness::program("TAVR.EXE"));
//   dir.write_file("TAVR.CFG", "...");
//   harness::Terminal t(harness::Options({exe, "/N:0"}, dir.path()));
//   ASSERT_TRUE(t.wait_for_text("PAW A KEY!", 5000)) << t.screen_text();
//   t.send("\r");
//   EXPECT_EQ(t.wait_exit(5000), 0);
//   EXPECT_EQ(t.fg(3, 10), 14);                     // yellow
//
// Terminal: the program on a pseudo-terminal (openpty) that starts in cooked
// mode, as boards hand it over; its output goes through libvterm, a real
// terminal emulator, whose screen the test reads. Piped: the program with
// plain pipes on standard input, output and error (no terminal at all).
//
// Every wait takes a timeout in milliseconds; nothing here blocks longer.
// A child still running when its object is destroyed is killed (its whole
// process group, SIGKILL) and reaped. Rows and columns count from 0.
// The harness ignores SIGPIPE in the test process (a write to a program
// that has gone reports false instead). Children run in a session of their
// own, every signal at its default, with no descriptor of the test but 0,
// 1 and 2.
#pragma once

#include <sys/types.h>

#include <climits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct VTerm VTerm;
typedef struct VTermScreen VTermScreen;

namespace harness {

// What wait_exit returns when the program has not ended in time.
inline constexpr int kStillRunning = INT_MIN;

struct Options {
  Options() = default;
  explicit Options(std::vector<std::string> program_argv, std::string directory = "")
      : argv(std::move(program_argv)), cwd(std::move(directory)) {}

  // Program and arguments; argv[0] is the path that is executed.
  std::vector<std::string> argv;
  // Working directory of the child; "" keeps the test's.
  std::string cwd;
  // The child's environment is only PATH=/usr/local/bin:/usr/bin:/bin and
  // TERM=xterm, then these "NAME=value" entries (which may replace them;
  // "NAME=" alone sets an empty value). No HOME, no LANG unless given, so a
  // test does not depend on the machine's locale.
  std::vector<std::string> env;
  // Screen size of the pseudo-terminal and the emulator (Terminal only).
  int rows = 25;
  int cols = 80;
  // The terminal's character set. false: a code page 437 terminal, as BBS
  // callers use: every byte 0x80-0xff is one PC character (0xc9 shows as
  // U+2554 "╔"). true: the emulator decodes UTF-8, as a Linux console in a
  // UTF-8 locale does. Either way libvterm does the screen; the harness
  // only hands it each code page 437 byte as its Unicode character.
  bool utf8 = false;
  // The emulator answers the program's queries (cursor position report,
  // device attributes) over the line, as a real terminal does.
  bool answer_queries = true;
};

// Resource use of an ended child (wait4), for benchmarks. As with time(1)
// the child is forked, so the peak also counts the private memory the
// test process had written before the start: measure from a small process.
struct Usage {
  double cpu_ms = 0;    // user + system
  long max_rss_kb = 0;  // peak resident set
};

// The directory the build put the programs in (build/bin), ending in '/'.
std::string bin_dir();
// The program the tests run: for TAVR.EXE and TAVRCFG.EXE the test build
// in bin_dir() + "fast/" (its pauses cost a twentieth, on the same time
// line), for the others bin_dir() + name.
std::string program(const std::string& name);
// The shipped program, bin_dir() + name: for the tests that pin the real
// length of a pause, and the benchmarks.
std::string shipped_program(const std::string& name);

// A fresh directory under the system's temporary folder, removed with all
// it holds on destruction. TAVR.EXE looks for TAVR.CFG and TAVR.DAT beside
// its own file, so each test installs its own copy of the program here.
class TestDir {
 public:
  TestDir();
  ~TestDir();
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  // The directory, ending in '/'; "" if it could not be made.
  const std::string& path() const { return path_; }
  // path() + name.
  std::string file(const std::string& name) const { return path_ + name; }
  // Copies `binary` into the directory (as `name`, default its own base
  // name), executable; returns the copy's path, "" on failure.
  std::string install(const std::string& binary, const std::string& name = "") const;
  // Writes / reads a file of the directory byte for byte. read_file gives
  // "" for a missing file; exists tells the two apart.
  bool write_file(const std::string& name, std::string_view bytes) const;
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Makes a subdirectory (a host game's folder, say); true if it exists after.
  bool make_directory(const std::string& name) const;

 private:
  std::string path_;
};

// A started child process: its pid, exit status and the bytes it wrote.
class Child {
 public:
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // True when a child was started. A program that cannot be run (no such
  // file, not executable, no such working directory) ends at once with
  // exit code 127.
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Waits up to timeout_ms for the program to end, reading its output all
  // the while (so it never blocks on a full line). Returns its exit code,
  // -N when signal N ended it, kStillRunning on timeout. Once ended, the
  // output left in the line is read as well. May be called again.
  int wait_exit(int timeout_ms);
  // True once wait_exit has seen the end.
  bool exited() const { return exited_; }
  // True when the program has ended (reaping it, without waiting).
  bool ended() { return reap(false); }
  // Sends signal `sig` to the program; false when it has already ended.
  bool signal(int sig);
  // CPU and memory of the ended child (zero until wait_exit saw the end).
  const Usage& usage() const { return usage_; }

  // Every byte received from the program so far (standard output, and for
  // a Terminal everything written to the terminal), unchanged.
  const std::string& raw() const { return raw_; }
  // Reads what is waiting, waiting up to timeout_ms for the first bytes.
  // Returns false when the line has closed.
  bool pump(int timeout_ms);
  // Reads whatever comes for the whole of `ms` (pump returns at the first
  // bytes): a pause of the test's own, on the real clock.
  void pump_for(int ms);
  // Pumps until `bytes` appears in raw() (searching from byte `from`).
  bool wait_for_bytes(std::string_view bytes, int timeout_ms, size_t from = 0);

 protected:
  Child() = default;
  ~Child();
  // Reaps the child (waiting for it when `block`); true when it has ended.
  bool reap(bool block);
  // Records a start that failed: ended, exit code 127.
  void start_failed();
  void kill_now();
  // Reads one chunk from `fd` (non-blocking); -1 closed, 0 nothing, else count.
  static ssize_t read_chunk(int fd, std::string& into);
  // One read of the line: bytes read (> 0), 0 when none came in time, -1
  // when the line is closed.
  virtual int pump_once(int timeout_ms) = 0;

  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_code_ = kStillRunning;
  Usage usage_;
  std::string raw_;
};

// The program on a pseudo-terminal, its screen read through libvterm.
class Terminal : public Child {
 public:
  explicit Terminal(const Options& options);
  ~Terminal();

  // Types bytes as keys ("\r" is Enter, "\x1b[A" the up arrow). False when
  // the line is closed or the write fails.
  bool send(std::string_view keys);
  // Closes the master side of the pseudo-terminal: a hang-up (the program
  // gets SIGHUP and EIO on the line). Output sent afterwards is lost.
  // Hang up once the program has shown something: a line closed before
  // the child has taken it as its terminal sends no SIGHUP.
  void hang_up();
  // Gives the terminal a new size, as a caller's window resize does: the
  // emulator takes the size and the program gets SIGWINCH.
  void resize(int rows, int cols);
  // Blanks the emulator's screen without telling the program, as a real
  // terminal that loses what it showed on a resize; only a redraw brings
  // the text back.
  void forget_screen();

  // Pumps until `text` (UTF-8) is shown in one row of the screen.
  bool wait_for_text(std::string_view text, int timeout_ms);
  // A row's text as UTF-8, trailing blanks removed.
  std::string row_text(int row) const;
  // A row as code page 437, one byte per column ('?' for a character that
  // code page has not): on a code page 437 terminal the bytes the program
  // sent, e.g. "\xc9\xcd\xbb" for the top of a box.
  std::string row_bytes(int row) const;
  // Every row's text joined with '\n' (for failure messages).
  std::string screen_text() const;
  // The first column at which `text` starts in `row`, -1 when absent.
  int find_column(int row, std::string_view text) const;
  // The text of one cell (UTF-8, " " for an empty cell).
  std::string cell_text(int row, int col) const;

  // PC colour of a cell, 0-15 (0 black, 1 blue, 2 green, 3 cyan, 4 red,
  // 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms: 14 yellow,
  // 15 white): the ANSI colour (SGR 30-37/40-47) in PC numbering, plus 8
  // for a bold foreground; bright colours (SGR 90-97/100-107) likewise.
  // The default colours read as 7 on 0; -1 for 256-colour or RGB colours.
  int fg(int row, int col) const;
  int bg(int row, int col) const;
  // True when the cell's foreground or background is the terminal's own
  // default (set by no colour code, or by a reset alone).
  bool default_colour(int row, int col) const;
  bool blink(int row, int col) const;
  bool bold(int row, int col) const;
  int cursor_row() const;
  int cursor_col() const;

  int rows() const { return rows_; }
  int cols() const { return cols_; }

 private:
  int pump_once(int timeout_ms) override;
  // Hands received bytes to the emulator in its character set.
  void feed(std::string_view bytes);
  static void on_output(const char* bytes, size_t len, void* self);

  int master_ = -1;
  int rows_ = 25;
  int cols_ = 80;
  bool answer_queries_ = true;
  bool cp437_ = true;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

// The program with pipes as standard input, output and error.
class Piped : public Child {
 public:
  explicit Piped(const Options& options);
  ~Piped();

  // Writes bytes to the program's standard input. Blocks at most
  // timeout_ms while the pipe is full (reading the program's output in the
  // meantime); false when not all could be written.
  bool send(std::string_view bytes, int timeout_ms = 5000);
  // Closes standard input: the program reads end of input.
  void close_input();
  // What the program wrote to standard error.
  const std::string& err() const { return err_; }

 private:
  int pump_once(int timeout_ms) override;

  int in_ = -1;
  int out_ = -1;
  int errfd_ = -1;
  std::string err_;
};

// Runs a program on pipes to its end: `input` is written, standard input
// is closed, and the program is given timeout_ms to end (killed after).
struct PipedResult {
  int exit_code = kStillRunning;  // as Child::wait_exit
  std::string out;
  std::string err;
  Usage usage;
};
PipedResult run_piped(const Options& options, std::string_view input, int timeout_ms);

}  // namespace harness
