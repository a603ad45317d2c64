// tavrwatch: the sysop watches a node's visit from a terminal of their own.
//
//   tavrwatch <node> [door directory]     watch node <node>'s visit
//   tavrwatch --list [door directory]     the nodes with a visit now
//
// The door directory is where tavrwatch lies unless one is given. The
// caller's screen is shown as the caller sees it (code page 437 shown in the
// locale's characters), with a help line and the status line below it.
// Keys: H hang up, D drop to the board, + and - a minute more or less,
// C chat (Esc ends it), Q stop watching, Ctrl-L draw again.
//
// A door directory may be writable by others: tavrwatch talks only to a
// socket whose listener is the directory's TAVR.EXE (or the one an upgrade
// replaced during the visit), run by the directory's owner or by the
// sysop's own user, and only to one that answers within a second or two. Whatever it prints of the
// caller's name or of names it was given is escaped, so no control sequence reaches the sysop's
// terminal.
//
// Exit codes: 0 the watch ended (Q, or the visit ended), 1 no visit on that
// node, the node does not answer or is no door of this directory, the
// socket refused us, or no terminal to draw on; 2 bad usage.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>

#include "door/kit/codes/encode.h"
#include "door/kit/watch.h"
#include "door/kit/watch/screen.h"
#include "door/kit/watch/system_watch.h"
#include "door/kit/watch/watch_protocol.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "platform/terminal.h"
#include "tools/dump.h"
#include "tools/watch_view.h"

namespace {

using namespace tools;

constexpr int kWaitMs = 500;
// A door greets a new watcher within this long, or it does not answer: it
// looks for watchers every tenth of a second, but a busy machine may take
// a while to run it.
constexpr int kGreetingMs = 2000;
constexpr const char* kDoorProgram = "TAVR.EXE";
constexpr int kStandardInput = 0;  // the sysop's keys

int64_t now_ms() { return platform::clock().monotonic_ms(); }

// A watcher's link to one node's door: the socket and what the door has
// told of the caller's screen, name and status line.
struct WatchedNode {
  int fd = -1;
  int node = 0;
  watch::FrameReader reader;
  ScreenModel screen;
  std::string caller;
  StatusRow status;
  bool chatting = false;
  int64_t chat_ended_ms = 0;  // when the door last said a chat ended; 0 none
  bool greeted = false;       // the door's first frame came
  bool full = false;          // the door takes no more watchers
  std::string listener;       // who listens instead of the door (not_the_door)
};

int usage() {
  std::fputs(
      "Usage: tavrwatch <node> [door directory]\n"
      "       tavrwatch --list [door directory]\n",
      stderr);
  return 2;
}

std::string with_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Applies one frame from the door.
void apply(WatchedNode& s, char type, const std::string& payload) {
  if (type == watch::kInfo && payload.size() >= 2) {
    s.caller = payload.substr(2);
    s.greeted = true;
  } else if (type == watch::kFull) {
    s.full = true;
  } else if (type == watch::kScreen) {
    if (auto model = ScreenModel::parse(payload)) s.screen = *model;
  } else if (type == watch::kOutput) {
    s.screen.feed(payload);
  } else if (type == watch::kStatus && payload.size() >= 2) {
    s.status = {static_cast<uint8_t>(payload[0]), payload.substr(2)};
    const bool chatting = payload[1] != 0;
    if (s.chatting && !chatting) s.chat_ended_ms = now_ms();
    s.chatting = chatting;
  }
}

// Reads what the door sent; false once it has gone.
bool pump(WatchedNode& s) {
  char buffer[8192];
  int n;
  while ((n = kitsys::watch_receive(s.fd, buffer, sizeof buffer)) > 0) {
    s.reader.feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  char type;
  std::string payload;
  while (s.reader.next(type, payload)) apply(s, type, payload);
  return n == 0;
}

// Connects and waits for the door's greeting; with `reach` ok the
// descriptor is open, the caller's name known and `s.full` says whether the
// door turned us away.
void reach_door(WatchedNode& s, const std::string& dir, kitsys::WatchReach& reach) {
  s.fd = kitsys::watch_connect(dir, watch_socket_name(s.node), kDoorProgram, reach, &s.listener);
  if (s.fd < 0) return;
  for (const int64_t deadline = now_ms() + kGreetingMs; !s.greeted && now_ms() < deadline;) {
    if (kitsys::watch_wait(s.fd, -1, 100) && !pump(s)) break;
  }
  if (s.greeted) return;
  kitsys::watch_close(s.fd);
  s.fd = -1;
  reach = kitsys::WatchReach::no_answer;
}

// What the environment names the terminal, safe to print.
std::string term_name() {
  const char* term = std::getenv("TERM");
  return shown_name(term ? term : "", platform::locale_is_utf8());
}

// --- The sysop's terminal (ncurses) ----------------------------------------

constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair 0 is the terminal's grey on black, so grey on black needs none.
short pair_of(int attribute) {
  return static_cast<short>((7 - (attribute & 7)) * 8 + ((attribute >> 4) & 7));
}

// A terminfo string capability that the terminal has.
bool has_capability(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// Starts ncurses: "" or why the terminal cannot show the caller's screen
// (one ncurses does not know, or one that cannot put the cursor on a given
// row and column, such as TERM=dumb).
std::string start_screen() {
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (!screen) return "this terminal cannot show the node";
  if (!has_capability("cup")) {
    endwin();
    delscreen(screen);
    return "this terminal cannot move its cursor, so it cannot show the node";
  }
  raw();
  noecho();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  if (has_colors()) {
    start_color();
    for (int a = 0; a < 128; ++a) {
      if (short pair = pair_of(a); pair > 0 && pair < COLOR_PAIRS && (a & 0x08) == 0) {
        init_pair(pair, kCursesColour[a & 7], kCursesColour[(a >> 4) & 7]);
      }
    }
  }
  return "";
}

void put_cell(int row, int col, uint8_t ch, int attribute) {
  wchar_t text[2] = {shown_character(ch, MB_CUR_MAX > 1), 0};
  attr_t attrs = (attribute & 0x08 ? A_BOLD : 0) | (attribute & 0x80 ? A_BLINK : 0);
  cchar_t cell;
  setcchar(&cell, text, attrs, has_colors() ? pair_of(attribute) : 0, nullptr);
  mvadd_wch(row, col, &cell);
}

// The whole row: what a shorter text leaves of the row's last text is blanked.
void put_row(int row, const std::string& text, int attribute) {
  for (int c = 0; c < COLS; ++c) {
    const bool in_text = c < static_cast<int>(text.size());
    put_cell(row, c, in_text ? static_cast<uint8_t>(text[c]) : ' ', attribute);
  }
}

void draw(const WatchedNode& s) {
  const WatchLayout layout = watch_layout(LINES, s.screen.cursor_row());
  for (int r = 0; r < layout.shown_rows; ++r) {
    for (int c = 0; c < COLS && c < ScreenModel::kColumns; ++c) {
      const ScreenModel::Cell& cell = s.screen.cell(layout.first_row + r, c);
      put_cell(r, c, cell.ch, cell.attribute);
    }
  }
  if (layout.help_row >= 0) put_row(layout.help_row, help_line(s.chatting), kHelpAttribute);
  if (!s.status.text.empty()) put_row(layout.status_row, s.status.text, s.status.attribute);
  const int cursor = s.screen.cursor_row() - layout.first_row;
  if (cursor >= 0 && cursor < layout.shown_rows) move(cursor, s.screen.cursor_column());
  refresh();
}

// One key of the sysop: sent to the door, or handled here. False for Q.
bool key(WatchedNode& s, wint_t k, bool function_key) {
  std::string send;
  if (function_key && k == KEY_RESIZE) {
    clear();  // the layout follows the new size at the next draw
  } else if (s.chatting) {
    send = chat_bytes(k, function_key);
  } else if (!function_key && (k == 'q' || k == 'Q')) {
    return false;
  } else if (!function_key && k == 12) {
    clearok(stdscr, TRUE);
  } else if (!function_key && (k == 'C' || k == 'c')) {
    if (s.chat_ended_ms == 0 || now_ms() - s.chat_ended_ms >= watch::kChatPauseMs) {
      send = std::string(1, static_cast<char>(k));
      s.chatting = true;  // the door's status line follows
    }
  } else if (!function_key && k > 0 && k < 128 && std::strchr("HhDd+-", static_cast<int>(k))) {
    send = std::string(1, static_cast<char>(k));
  }
  // A door that has gone shows as the end of its socket's input.
  if (!send.empty()) kitsys::watch_send_all(s.fd, send.data(), send.size());
  return true;
}

// Why a node cannot be watched, for the sysop; `listener` says who listens
// on a socket that is not the door's.
void say_unreached(int node, kitsys::WatchReach reach, const std::string& listener) {
  using kitsys::WatchReach;
  if (reach == WatchReach::other_user) {
    std::fprintf(stderr, "tavrwatch: node %d's door runs as another user.\n", node);
  } else if (reach == WatchReach::no_answer) {
    std::fprintf(stderr, "tavrwatch: node %d does not answer.\n", node);
  } else if (reach == WatchReach::not_the_door && !listener.empty()) {
    std::fprintf(stderr,
                 "tavrwatch: node %d's socket is not this door's (its listener %s, not %s of "
                 "this directory run by its owner or by you); nothing was sent.\n",
                 node, shown_name(listener, platform::locale_is_utf8()).c_str(), kDoorProgram);
  } else if (reach == WatchReach::not_the_door) {
    std::fprintf(stderr,
                 "tavrwatch: node %d's socket is not this door's (no %s of this directory run "
                 "by its owner or by you listens there); nothing was sent.\n",
                 node, kDoorProgram);
  } else {
    std::fprintf(stderr, "tavrwatch: no visit on node %d.\n", node);
  }
}

int watch_node(const std::string& dir, int node) {
  if (!kitsys::watch_on_terminal()) {
    std::fputs("tavrwatch: needs a terminal on standard input and output.\n", stderr);
    return 1;
  }
  WatchedNode s;
  s.node = node;
  kitsys::WatchReach reach;
  reach_door(s, dir, reach);
  if (reach != kitsys::WatchReach::ok) {
    say_unreached(node, reach, s.listener);
    return 1;
  }
  if (s.full) {
    kitsys::watch_close(s.fd);
    std::fprintf(stderr, "tavrwatch: node %d has %d watchers already.\n", node,
                 kitsys::kMaxWatchers);
    return 1;
  }
  if (const std::string why = start_screen(); !why.empty()) {
    kitsys::watch_close(s.fd);
    std::fprintf(stderr, "tavrwatch: %s (TERM=%s).\n", why.c_str(), term_name().c_str());
    return 1;
  }
  // What the greeting brought is drawn at once: a caller sitting at a pause
  // sends nothing more for a while.
  draw(s);
  bool open = true, watching = true;
  while (open && watching) {
    const int ready = kitsys::watch_wait(s.fd, kStandardInput, kWaitMs);
    if (ready & 1) open = pump(s);
    wint_t k;
    int got;
    while (watching && (got = get_wch(&k)) != ERR) watching = key(s, k, got == KEY_CODE_YES);
    draw(s);
  }
  endwin();
  kitsys::watch_close(s.fd);
  if (!open) std::printf("The visit on node %d has ended.\n", node);
  return 0;
}

// What --list says of a node: the caller's name the door tells a new
// watcher first, or why there is none; nothing when no door listens there
// (a killed door's socket).
std::optional<std::string> node_line(const std::string& dir, int node) {
  using kitsys::WatchReach;
  WatchedNode s;
  s.node = node;
  WatchReach reach;
  reach_door(s, dir, reach);
  if (s.fd >= 0) kitsys::watch_close(s.fd);
  switch (reach) {
    case WatchReach::ok:
      return shown_text(s.caller, platform::locale_is_utf8());
    case WatchReach::other_user:
      return "a visit of another user";
    case WatchReach::no_answer:
      return "does not answer";
    case WatchReach::not_the_door:
      return std::string("not this door's socket (no ") + kDoorProgram + " of this directory)";
    case WatchReach::no_visit:
      break;
  }
  return std::nullopt;
}

int list_nodes(const std::string& dir) {
  int shown = 0;
  for (int node : kitsys::watch_socket_nodes(dir)) {
    if (auto line = node_line(dir, node)) {
      std::printf("Node %d: %s\n", node, line->c_str());
      ++shown;
    }
  }
  if (shown == 0) std::printf("No visit is running.\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: started with a standard descriptor closed,
  // the watch socket would take its number and get what is meant for the
  // terminal (curses' first bytes would reach the door as keys).
  kitsys::watch_open_standard_descriptors();
  std::setlocale(LC_ALL, "");
  if (argc < 2 || argc > 3) return usage();
  const std::string dir = argc == 3 ? with_slash(argv[2]) : platform::own_directory(argv[0]);
  if (std::strcmp(argv[1], "--list") == 0) return list_nodes(dir);
  char* end = nullptr;
  const long node = std::strtol(argv[1], &end, 10);
  if (end == argv[1] || *end != '\0' || node < 1 || node > 32767) return usage();
  return watch_node(dir, static_cast<int>(node));
}
