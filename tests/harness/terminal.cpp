/*
 * Runs a program on a pseudo-terminal and keeps the screen a caller would see. pump_once reads the
 * master side into raw_, feed passes the new bytes to vterm as UTF-8, and the cell and row readers
 * look at vterm's screen. They do not read the line themselves, so they show the state as of the
 * last pump. The emulator's answers to queries go the other way, through on_output and send.
 */
#include "tests/harness/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vterm.h>

#include "tests/harness/cp437.h"
#include "tests/harness/spawn.h"

namespace harness {

using detail::now_ms;
using detail::remaining_ms;

namespace {

// U+2554 takes the three-byte branch: 0xe0|2, 0x80|0x15 and 0x80|0x14 give e2 95 94.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

// ANSI numbers its eight colours red-first (1 red, 3 yellow, 4 blue, 6
// cyan), the PC blue-first (1 blue, 3 cyan, 4 red, 6 brown); the bright
// eight are the same eight plus 8, reached by bold (foreground) or named
// directly as indices 8-15.
int pc_colour(const VTermColor& c, bool foreground, bool bold) {
  static const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The defaults are tested first because a default colour need not hold a palette index; it could
  // otherwise end as -1.
  if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&c)) return bold ? 15 : 7;
  if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0;
  if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx >= 16) return -1;
  int index = c.indexed.idx;
  // Bright yellow is index 11: 11 & 7 is 3, which maps to 6, and the kept 8 makes 14. Bold yellow
  // is index 3, which gives 6, then 14 by the OR below. With OR, bold leaves an already bright
  // colour as it is.
  int pc = kAnsiToPc[index & 7] + (index & 8);
  return foreground && bold ? pc | 8 : pc;
}

}  // namespace

Terminal::Terminal(const Options& options)
    : rows_(options.rows), cols_(options.cols), answer_queries_(options.answer_queries) {
  detail::ignore_sigpipe();
  // The emulator is made before the line, so the screen can still be read, blank, when openpty
  // fails.
  vt_ = vterm_new(rows_, cols_);
  // Always UTF-8 inside: a code page 437 terminal is emulated by handing
  // vterm each high byte as its PC character (see feed()).
  cp437_ = !options.utf8;
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Terminal::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  // No termios given: the kernel's defaults, a cooked line with echo, as a
  // board hands a door its pseudo-terminal.
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    master_ = -1;
    start_failed();
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // pump_once reads until nothing is left and send must be able to give up, so neither may block
  // in the kernel.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  detail::ChildIo io;
  io.terminal = true;
  io.in = slave;
  pid_ = detail::spawn_child(options, io);
  // Ours would keep the line open after the program ends.
  ::close(slave);
  if (pid_ < 0) start_failed();
}

Terminal::~Terminal() {
  // The child is reaped here, so the base destructor finds it ended and does nothing more. vterm
  // goes last, after the line that feeds it is closed.
  kill_now();
  hang_up();
  if (vt_) vterm_free(vt_);
}

// vterm calls this while it takes in the program's output, with an answer such as ESC [3;5R. After
// a hang-up the answer is dropped.
void Terminal::on_output(const char* bytes, size_t len, void* self) {
  auto* t = static_cast<Terminal*>(self);
  if (t->answer_queries_ && t->master_ >= 0) t->send(std::string_view(bytes, len));
}

bool Terminal::send(std::string_view keys) {
  // One limit of five seconds covers all the keys, however many writes they take.
  long long deadline = now_ms() + 5000;
  while (!keys.empty()) {
    if (master_ < 0) return false;
    ssize_t n = ::write(master_, keys.data(), keys.size());
    if (n > 0) {
      // A write may take only part of the keys; the loop goes on with the rest.
      keys.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else if (remaining_ms(deadline) == 0) {
      return false;
    } else {
      // The program may be blocked writing to us, as a caller's terminal
      // that shows what comes while its keys go out: read as we wait.
      // Once the program has ended nobody takes the rest.
      pollfd p{master_, POLLOUT | POLLIN, 0};
      if (poll(&p, 1, 10) > 0 && (p.revents & (POLLIN | POLLHUP)) && pump_once(0) < 0 && ended()) {
        return false;
      }
    }
  }
  return true;
}

void Terminal::hang_up() {
  if (master_ >= 0) ::close(master_);
  // With -1 here, send returns false and pump_once reports a closed line.
  master_ = -1;
}

void Terminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator changes size first, so a redraw that answers the SIGWINCH is laid out on the new
  // screen.
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

// Seven bytes: three for cursor home, four for erase. They go straight to the emulator, so raw()
// does not show them.
void Terminal::forget_screen() { vterm_input_write(vt_, "\x1b[H\x1b[2J", 7); }

int Terminal::pump_once(int timeout_ms) {
  if (master_ < 0) return -1;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return 0;
  size_t before = raw_.size();
  ssize_t n;
  // Reads until the line is empty or closed; n keeps the last result for the check below.
  while ((n = read_chunk(master_, raw_)) > 0) {
  }
  size_t got = raw_.size() - before;
  // Only the bytes added by this call are fed; earlier ones are on the screen already.
  if (got > 0) feed(std::string_view(raw_).substr(before, got));
  // If 120 bytes arrive and the line then closes, this call returns 120 and the next one -1, so
  // callers get to look at the last output.
  if (got == 0 && n < 0) return -1;
  return static_cast<int>(got);
}

void Terminal::feed(std::string_view bytes) {
  if (!cp437_) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  std::string text;
  // Three bytes are enough for each: every code page 437 character lies below U+10000.
  text.reserve(bytes.size() * 3);
  for (char c : bytes) append_utf8(text, detail::cp437_to_unicode(static_cast<unsigned char>(c)));
  vterm_input_write(vt_, text.data(), text.size());
}

// The rows are searched before the first read, so text already shown is found even with a timeout
// of 0. Each row is searched alone: text that wraps onto the next row does not match.
bool Terminal::wait_for_text(std::string_view text, int timeout_ms) {
  long long deadline = now_ms() + timeout_ms;
  for (;;) {
    for (int r = 0; r < rows_; ++r) {
      if (row_text(r).find(text) != std::string::npos) return true;
    }
    int left = remaining_ms(deadline);
    if (left == 0) return false;
    if (pump_once(std::min(left, 50)) < 0) {
      // The screen needs no second look: -1 means that no bytes came since the rows were searched.
      // While the program still runs, the nap below keeps the loop from spinning.
      if (ended()) return false;  // nothing more can come
      usleep(2000);
    }
  }
}

std::string Terminal::cell_text(int row, int col) const {
  VTermScreenCell cell{};
  if (!vt_ || !vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) return "";
  if (cell.chars[0] == 0) return " ";
  std::string out;
  // A cell can hold a base character followed by combining ones; a zero ends the list early.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
    append_utf8(out, cell.chars[i]);
  }
  return out;
}

namespace {

// A row's text with the column each byte came from.
struct RowText {
  std::string text;
  std::vector<int> column;
};

}  // namespace

// A row starting with U+2554 and "x" gives the bytes e2 95 94 78 and the columns 0, 0, 0, 1, so a
// match at byte 3 is reported as column 1.
static RowText row_with_columns(const Terminal& t, int row) {
  RowText out;
  for (int c = 0; c < t.cols(); ++c) {
    std::string cell = t.cell_text(row, c);
    out.text += cell;
    out.column.insert(out.column.end(), cell.size(), c);
  }
  return out;
}

std::string Terminal::row_text(int row) const {
  std::string text = row_with_columns(*this, row).text;
  // On a blank row the search returns npos; adding 1 wraps to 0 and the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Trailing blanks stay, so the result is cols_ bytes long and its index is the column.
std::string Terminal::row_bytes(int row) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, c}, &cell);
    int byte = cell.chars[0] == 0 ? ' ' : detail::unicode_to_cp437(cell.chars[0]);
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

std::string Terminal::screen_text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += row_text(r) + "\n";
  return out;
}

int Terminal::find_column(int row, std::string_view text) const {
  RowText r = row_with_columns(*this, row);
  size_t at = r.text.find(text);
  return at == std::string::npos ? -1 : r.column[at];
}

int Terminal::fg(int row, int col) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) return -1;
  return pc_colour(cell.fg, true, cell.attrs.bold);
}

int Terminal::bg(int row, int col) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) return -1;
  // Bold brightens only the foreground, so it is left out here.
  return pc_colour(cell.bg, false, false);
}

bool Terminal::default_colour(int row, int col) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) return false;
  return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

bool Terminal::blink(int row, int col) const {
  VTermScreenCell cell{};
  return vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell) && cell.attrs.blink;
}

bool Terminal::bold(int row, int col) const {
  VTermScreenCell cell{};
  return vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell) && cell.attrs.bold;
}

int Terminal::cursor_row() const {
  VTermPos pos{};
  // The position counts from 0: after ESC [5;10H the row is 4 and the column 9.
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int Terminal::cursor_col() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

}  // namespace harness
