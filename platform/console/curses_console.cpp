#include "platform/console/curses_console.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "platform/clock.h"
#include "platform/console/pc_keys.h"

namespace platform {

namespace {

// The terminal mode belongs to the process: one flag for the signal
// handlers, one for whether ncurses holds the terminal.
volatile sig_atomic_t g_signal = 0;
bool g_terminal_taken = false;

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
struct sigaction g_old_actions[sizeof kSignals / sizeof kSignals[0]];

constexpr int kPollMs = 50;                // how soon a signal is noticed
constexpr int kSequenceWaitMs = 30;        // gap allowed inside one escape sequence
constexpr int kEscDelayMs = 100;           // Esc alone versus the start of a key's sequence
constexpr int kFirstPrivateCode = 0x1000;  // above every code ncurses hands out

void on_signal(int sig) { g_signal = sig; }

void restore_terminal() {
  if (!g_terminal_taken) return;
  g_terminal_taken = false;
  // What the program drew last (the goodbye screen's final clear) reaches
  // the terminal before it is handed back: a console without an alternate
  // screen (TERM=linux, vt100) keeps it.
  refresh();
  endwin();
}

void install_handlers() {
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait for a key ends at once
    sigaction(kSignals[i], &sa, &g_old_actions[i]);
  }
}

void restore_handlers() {
  for (size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &g_old_actions[i], nullptr);
}

// Keys ncurses names itself, with their PC scan codes.
struct KeyScan {
  int key;
  int scan;
};
constexpr KeyScan kNamedKeys[] = {
    {KEY_LEFT, scan::kLeft},      {KEY_RIGHT, scan::kRight}, {KEY_UP, scan::kUp},
    {KEY_DOWN, scan::kDown},      {KEY_HOME, scan::kHome},   {KEY_END, scan::kEnd},
    {KEY_IC, scan::kInsert},      {KEY_DC, scan::kDelete},   {KEY_PPAGE, scan::kPageUp},
    {KEY_NPAGE, scan::kPageDown}, {KEY_A1, scan::kHome},     {KEY_A3, scan::kPageUp},
    {KEY_C1, scan::kEnd},         {KEY_C3, scan::kPageDown}, {KEY_BTAB, scan::kShiftTab},
};

// Ctrl variants, which terminal descriptions name as extended capabilities.
struct CapScan {
  const char* cap;
  int scan;
};
constexpr CapScan kExtendedCaps[] = {
    {"kLFT5", scan::kCtrlLeft},   {"kRIT5", scan::kCtrlRight},    {"kEND5", scan::kCtrlEnd},
    {"kHOM5", scan::kCtrlHome},   {"kUP5", scan::kCtrlUp},        {"kDN5", scan::kCtrlDown},
    {"kPRV5", scan::kCtrlPageUp}, {"kNXT5", scan::kCtrlPageDown}, {"kIC5", scan::kCtrlInsert},
    {"kDC5", scan::kCtrlDelete},
};

// Sequences terminals send that their descriptions often leave out: xterm's
// modified keys, rxvt's Ctrl keys, and Home/End in both cursor-key modes.
struct SequenceScan {
  const char* sequence;
  int scan;
};
constexpr SequenceScan kExtraSequences[] = {
    {"\033[5D", scan::kCtrlLeft}, {"\033[5C", scan::kCtrlRight}, {"\033Od", scan::kCtrlLeft},
    {"\033Oc", scan::kCtrlRight}, {"\033[8^", scan::kCtrlEnd},   {"\033[7^", scan::kCtrlHome},
    {"\033[H", scan::kHome},      {"\033[F", scan::kEnd},        {"\033OH", scan::kHome},
    {"\033OF", scan::kEnd},       {"\033[1~", scan::kHome},      {"\033[4~", scan::kEnd},
    {"\033[7~", scan::kHome},     {"\033[8~", scan::kEnd},       {"\033[2~", scan::kInsert},
    {"\033[3~", scan::kDelete},   {"\033[5~", scan::kPageUp},    {"\033[6~", scan::kPageDown},
    {"\033[D", scan::kLeft},      {"\033[C", scan::kRight},      {"\033[A", scan::kUp},
    {"\033[B", scan::kDown},      {"\033OD", scan::kLeft},       {"\033OC", scan::kRight},
    {"\033OA", scan::kUp},        {"\033OB", scan::kDown},
};

bool input_hung_up() {
  struct pollfd p {};
  p.fd = STDIN_FILENO;
  p.events = POLLIN;
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

std::unique_ptr<CursesConsole> CursesConsole::open() {
  if (g_terminal_taken || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  install_handlers();
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    restore_handlers();
    return nullptr;
  }
  g_terminal_taken = true;
  static bool registered = false;
  if (!registered) registered = std::atexit(restore_terminal) == 0;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  scrollok(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  // Show every change at once, also while typed keys wait: the screen must
  // never lag behind what the program has done.
  typeahead(-1);
  std::unique_ptr<CursesConsole> console(new CursesConsole());
  console->map_keys();
  clear();
  refresh();
  return console;
}

CursesConsole::~CursesConsole() {
  restore_terminal();
  restore_handlers();
}

void CursesConsole::map_keys() {
  next_private_code_ = kFirstPrivateCode;
  for (const KeyScan& k : kNamedKeys) scan_of_[k.key] = k.scan;
  // The Linux console and rxvt send Shift+F3 as their terminfo's kf13.
  const char* f13 = tigetstr("kf13");
  const bool vt220 =
      f13 != nullptr && f13 != reinterpret_cast<char*>(-1) && std::string_view(f13) == "\033[25~";
  for (int f = 1; f <= 63; ++f) scan_of_[KEY_F(f)] = pc_terminfo_function_key(f, vt220);
  for (const CapScan& c : kExtendedCaps) {
    char* sequence = tigetstr(c.cap);
    if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1))
      map_sequence(sequence, c.scan);
  }
  for (const SequenceScan& s : kExtraSequences) map_sequence(s.sequence, s.scan);
  for (const KeySequence& k : modified_key_sequences()) map_sequence(k.bytes.c_str(), k.scan_code);
}

void CursesConsole::map_sequence(const char* sequence, int scan_code) {
  int code = key_defined(sequence);
  if (code > 0) {
    // Already known to ncurses (from the terminal description): keep its
    // meaning when it is one of the named keys.
    scan_of_.emplace(code, scan_code);
    return;
  }
  if (code < 0) return;  // a prefix of a longer known sequence, or the reverse
  int mine = next_private_code_++;
  if (define_key(sequence, mine) == OK) scan_of_[mine] = scan_code;
}

void CursesConsole::clear_screen() {
  // What was written before reaches the terminal first, as it did on the
  // PC console (a message shown just before the next screen flashes up).
  refresh();
  clear();
  move(0, 0);
}

void CursesConsole::put(unsigned char c) {
  int y, x;
  getyx(stdscr, y, x);
  switch (c) {
    case '\r':
      move(y, 0);
      return;
    case '\n':
      if (y >= LINES - 1) {
        scroll(stdscr);
        move(y, x);
      } else {
        move(y + 1, x);
      }
      return;
    case '\b':
      if (x > 0) move(y, x - 1);
      return;
    case '\t':
      do addch(' ');
      while (getcurx(stdscr) % 8 != 0 && getcurx(stdscr) != 0);
      return;
    case '\a':
      beep();
      return;
    default:
      break;
  }
  if (c < 32 || c == 127) return;
  // Without a locale ncurses would show a byte above 127 as several cells;
  // one cell keeps the field's columns right.
  addch(c < 128 ? c : '?');
}

void CursesConsole::write(std::string_view text) {
  for (char c : text) put(static_cast<unsigned char>(c));
}

int CursesConsole::next_code(int wait_ms) {
  timeout(wait_ms);
  return getch();
}

void CursesConsole::act_on_signal() {
  int sig = g_signal;
  restore_terminal();
  restore_handlers();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  _exit(128 + sig);  // the signal was blocked or ignored by whoever started us
}

void CursesConsole::drop_unknown_sequence() {
  // The first code after the Esc is already taken; CSI sequences run to a
  // final byte from '@' to '~', SS3 sequences have one more code.
  int c = next_code(kSequenceWaitMs);
  for (int n = 0; n < 32 && c != ERR && !(c >= 0x40 && c <= 0x7e); ++n)
    c = next_code(kSequenceWaitMs);
}

int CursesConsole::extended(int scan_code) {
  pending_.push_back(scan_code);
  return 0;
}

// After an Esc: Esc alone, Alt with a key (the terminal sends Esc first), or
// the rest of a sequence nobody knows, dropped whole (-1).
int CursesConsole::after_escape() {
  int next = next_code(0);
  if (next == ERR) return kKeyEsc;
  if (next == kKeyEsc) {
    ungetch(next);
    return kKeyEsc;
  }
  if (next == '[' || next == 'O') {
    // Alt+[ or Alt+Shift+O when nothing follows at once.
    int more = next_code(kSequenceWaitMs);
    if (more == ERR) return extended(pc_alt_key(next));
    ungetch(more);
    drop_unknown_sequence();
    return -1;
  }
  if (next == kKeyBackspace || next == 127 || next == KEY_BACKSPACE) return extended(14);
  if (next == '\r' || next == '\n' || next == KEY_ENTER) return extended(28);
  const int scan_code = next < 128 ? pc_alt_key(next) : -1;
  return scan_code >= 0 ? extended(scan_code) : -1;
}

int CursesConsole::read_key(bool echo) {
  if (!pending_.empty()) {
    int scan_code = pending_.front();
    pending_.pop_front();
    return scan_code;
  }
  for (;;) {
    if (g_signal != 0) act_on_signal();
    refresh();
    int c = next_code(kPollMs);
    if (c == ERR) {
      // A terminal that is gone reads as end of input over and over: treat
      // it as the hang-up it is.
      if (input_hung_up()) g_signal = SIGHUP;
      continue;
    }
    if (c == KEY_RESIZE) {
      // ncurses has fitted its screen to the new size; the terminal may
      // have lost or moved what it showed: draw all of it again.
      clearok(curscr, TRUE);
      continue;
    }
    if (c == KEY_BACKSPACE || c == 127 || c == 8) c = kKeyBackspace;
    if (c == KEY_ENTER || c == '\n' || c == '\r') c = kKeyEnter;
    if (c == 0) return extended(scan::kNul);  // the PC gives 0 and 3 for Ctrl+@
    if (c == kKeyEsc) {
      const int key = after_escape();
      if (key >= 0) return key;
      continue;
    }
    if (c > 255) {
      auto it = scan_of_.find(c);
      if (it == scan_of_.end() || it->second < 0) continue;  // KEY_MOUSE and the like
      return extended(it->second);
    }
    if (echo) {
      put(static_cast<unsigned char>(c));
      refresh();
    }
    return c;
  }
}

void CursesConsole::pause_ms(int ms) {
  refresh();
  Clock& clk = clock();
  int64_t end = clk.monotonic_ms() + ms;
  for (int64_t left = ms; left > 0; left = end - clk.monotonic_ms()) {
    if (g_signal != 0) act_on_signal();
    clk.sleep_ms(static_cast<int>(std::min<int64_t>(left, 20)));
  }
  if (g_signal != 0) act_on_signal();
}

}  // namespace platform
