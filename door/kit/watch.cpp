#include "door/kit/watch.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "door/kit/codes/encode.h"
#include "door/kit/door.h"
#include "door/kit/init_steps.h"
#include "door/kit/kit_state.h"
#include "door/kit/line/system.h"
#include "door/kit/watch/screen.h"
#include "door/kit/watch/status_line.h"
#include "door/kit/watch/system_watch.h"
#include "door/kit/watch/watch_protocol.h"
#include "platform/clock.h"
#include "platform/path.h"

namespace {

// A watcher this far behind has stalled: it is dropped, the caller goes on.
constexpr size_t kMaxBehind = 256 * 1024;
constexpr int kChatSliceMs = 50;
// Connections taken per look, so that a flood of them cannot hold the door.
constexpr int kAcceptsPerLook = 16;
constexpr char kEsc = 27;

struct Watcher {
  int fd = -1;
  std::string out;    // frames it has not taken yet
  bool root = false;  // root's: one of the places past the eight
};

struct Watch {
  bool active = false;
  int listen_fd = -1;
  std::vector<Watcher> watchers;
  ScreenModel screen;
  std::string status;  // the last status frame sent
  bool chatting = false;
  int64_t chat_ended_ms = 0;  // 0: no chat yet
};
Watch w;

int64_t now_ms() { return platform::clock().monotonic_ms(); }

void drain(Watcher& watcher) {
  while (watcher.fd >= 0 && !watcher.out.empty()) {
    long n = kitsys::watch_send(watcher.fd, watcher.out.data(), watcher.out.size());
    if (n < 0) {
      kitsys::watch_close(watcher.fd);
      watcher.fd = -1;
    } else if (n == 0) {
      break;
    } else {
      watcher.out.erase(0, static_cast<size_t>(n));
    }
  }
  if (watcher.fd >= 0 && watcher.out.size() > kMaxBehind) {
    kitsys::watch_close(watcher.fd);
    watcher.fd = -1;
  }
}

void drop_gone() {
  std::erase_if(w.watchers, [](const Watcher& x) { return x.fd < 0; });
}

void push(Watcher& watcher, const std::string& bytes) {
  watcher.out += bytes;
  drain(watcher);
}

void broadcast(const std::string& bytes) {
  for (Watcher& watcher : w.watchers) push(watcher, bytes);
  drop_gone();
}

bool paging_now(const NodeConfig* config) {
  const std::tm now = platform::clock().local_time();
  const int minute = now.tm_hour * 60 + now.tm_min;
  return config ? paging_open(config->paging_start_min, config->paging_end_min, minute)
                : paging_open(8 * 60, 22 * 60, minute);
}

std::string status_frame() {
  const DoorControl& c = door_control;
  const NodeConfig* config = kit_node_config();
  StatusFields fields{c.user_name, c.user_location, c.user_time_left, paging_now(config),
                      c.status_help_line ? c.status_help_line : ""};
  // Without the game's personality hook every node shows the standard style.
  const StatusStyle style =
      config && c.personality_support ? config->personality_style : StatusStyle::standard;
  const StatusLine line = status_line(style, fields);
  std::string payload{static_cast<char>(line.attribute), static_cast<char>(w.chatting ? 1 : 0)};
  return watch::frame(watch::kStatus, payload + line.text);
}

void send_status_if_changed() {
  if (w.watchers.empty()) return;
  std::string status = status_frame();
  if (status == w.status) return;
  w.status = status;
  broadcast(status);
}

int watched_node() {
  return door_control.watch_node > 0 ? door_control.watch_node : door_control.node;
}

std::string info_frame() {
  const int node = watched_node();
  std::string payload{static_cast<char>(node & 0xFF), static_cast<char>((node >> 8) & 0xFF)};
  return watch::frame(watch::kInfo, payload + door_control.user_name);
}

// A watcher past the limit learns why it is turned away.
void turn_away(int fd) {
  const std::string why = info_frame() + watch::frame(watch::kFull, "");
  kitsys::watch_send(fd, why.data(), why.size());
  kitsys::watch_close(fd);
}

// Whether a new watcher (root's or not) finds a place: root's have places
// of their own past the eight, so the board's user cannot lock the sysop out.
bool room_for(bool root) {
  const auto taken = std::count_if(w.watchers.begin(), w.watchers.end(),
                                   [root](const Watcher& x) { return x.root == root; });
  return taken < (root ? kitsys::kMaxRootWatchers : kitsys::kMaxWatchers);
}

void accept_watchers() {
  int fd;
  bool root = false;
  for (int looked = 0;
       looked < kAcceptsPerLook && (fd = kitsys::watch_accept(w.listen_fd, &root)) >= 0; ++looked) {
    if (!room_for(root)) {
      turn_away(fd);
      continue;
    }
    Watcher watcher{fd, {}, root};
    // The status line as it stands now, for the new watcher and the others.
    if (w.watchers.empty()) {
      w.status = status_frame();
    } else {
      send_status_if_changed();
    }
    push(watcher, info_frame() + watch::frame(watch::kScreen, w.screen.serialize()) + w.status);
    if (watcher.fd >= 0) w.watchers.push_back(std::move(watcher));
  }
}

// What the watchers typed since the last look, at most a few reads each so
// that a flood cannot hold the door here; gone watchers are dropped.
std::string read_watchers() {
  std::string typed;
  for (Watcher& watcher : w.watchers) {
    drain(watcher);
    char buffer[256];
    int n;
    for (int reads = 0; reads < 4 && watcher.fd >= 0 &&
                        (n = kitsys::watch_receive(watcher.fd, buffer, sizeof buffer)) != 0;
         ++reads) {
      if (n < 0) {
        kitsys::watch_close(watcher.fd);
        watcher.fd = -1;
      } else {
        typed.append(buffer, static_cast<size_t>(n));
      }
    }
  }
  drop_gone();
  return typed;
}

int chat_colour(bool sysop) {
  const NodeConfig* config = kit_node_config();
  if (!config) return sysop ? 12 : 15;
  return sysop ? config->chat_sysop_colour : config->chat_user_colour;
}

// One key of the chat, shown to both sides in its writer's colour.
void chat_key(int key, bool sysop) {
  door_set_attribute(chat_colour(sysop));
  if (key == 13) {
    door_display("\n\r");
  } else if (key == 8 || key == 127) {
    if (w.screen.cursor_column() > 0) door_display("\b \b");
  } else if (key >= 32 && key <= 255 && key != DOOR_KEY_SEQUENCE) {
    if (w.screen.cursor_column() >= ScreenModel::kColumns - 1) door_display("\n\r");
    door_put_char(static_cast<char>(key));
  }
  kit_flush();
}

// The sysop and the caller type to each other until the sysop's Esc (or
// every watcher has gone); gives back what the sysop typed after the Esc.
std::string exchange_chat_keys(std::string typed) {
  KitState& k = kit();
  while (!w.watchers.empty()) {
    kit_end_on_signal();
    kit_pump_input(kChatSliceMs);
    while (!k.keys.empty()) {
      chat_key(k.keys.front(), false);
      k.keys.pop_front();
    }
    if (k.line_gone) door_exit(DOOR_EXIT_CARRIER_LOST, false);
    accept_watchers();
    typed += read_watchers();
    const size_t esc = typed.find(kEsc);
    for (char c : typed.substr(0, esc)) chat_key(static_cast<uint8_t>(c), true);
    if (esc != std::string::npos) return typed.substr(esc + 1);
    typed.clear();
  }
  return "";
}

// A chat: the sysop breaks in, the two sides type (exchange_chat_keys), then
// the caller's screen is drawn again as it stood. The minutes of a chat are
// not taken from the caller's time.
std::string run_chat(std::string typed) {
  KitState& k = kit();
  // What the door composed before the chat (it may be waiting for a held
  // file before its next key) belongs to the picture drawn again after it.
  kit_flush();
  const ScreenModel before = w.screen;
  const int game_attribute = k.attribute;  // may be a colour not yet shown
  const int64_t started = now_ms();
  w.chatting = true;
  send_status_if_changed();
  door_set_attribute(chat_colour(true));
  door_display("\n\r\n\rThe sysop breaks in for a chat.\n\r\n\r");
  kit_flush();
  const std::string rest = exchange_chat_keys(std::move(typed));
  w.chatting = false;
  const int64_t now = now_ms();
  w.chat_ended_ms = now;
  k.minute_mark_ms += now - started;
  k.last_key_ms = now;
  k.inactivity_warned = false;
  kit_send(before.render(door_terminal_kind(door_control), door_control.user_utf8));
  k.attribute = before.attribute();
  if (game_attribute >= 0) door_set_attribute(game_attribute);
  kit_flush();
  send_status_if_changed();
  return rest;
}

void command(char c) {
  DoorControl& d = door_control;
  switch (c) {
    case 'H':
    case 'h':
      door_exit(DOOR_EXIT_SYSOP_HANGUP, true);
    case 'D':
    case 'd':
      door_exit(DOOR_EXIT_DROP_TO_BBS, false);
    case '+':
      if (d.user_time_left < 1440) ++d.user_time_left;
      break;
    case '-':  // never the last minute: ending the visit is H or D
      if (d.user_time_left > 1) --d.user_time_left;
      break;
    default:
      break;
  }
}

// Acts on the sysop's commands in `typed`; a chat takes the bytes after its
// C and hands back what followed its end. A C within a second of the last
// chat's end starts none.
void commands(std::string typed) {
  while (!typed.empty()) {
    const char c = typed.front();
    typed.erase(0, 1);
    if (c != 'C' && c != 'c') {
      command(c);
    } else if (w.chat_ended_ms != 0 && now_ms() - w.chat_ended_ms < watch::kChatPauseMs) {
      // No chat: what was meant as its text, up to its Esc, is no command
      // either, and the watcher that took the chat for begun hears it is not.
      const size_t esc = typed.find(kEsc);
      typed.erase(0, esc == std::string::npos ? typed.size() : esc + 1);
      w.status.clear();
    } else {
      typed = run_chat(typed);
    }
  }
}

}  // namespace

std::string watch_socket_name(int node) { return "TAVR" + std::to_string(node) + ".SOK"; }

void kit_watch_start() {
  if (w.active || door_control.local) return;
  w = Watch{};
  w.listen_fd = kitsys::watch_listen(platform::own_directory(), watch_socket_name(watched_node()));
  w.active = w.listen_fd >= 0;
}

void kit_watch_tee(const std::string& bytes) {
  if (!w.active || bytes.empty()) return;
  w.screen.set_terminal(door_terminal_kind(door_control) == DoorTerminal::avatar,
                        door_control.user_utf8);
  w.screen.feed(bytes);
  if (!w.watchers.empty()) broadcast(watch::frame(watch::kOutput, bytes));
}

void kit_watch_service() {
  if (!w.active) return;
  accept_watchers();
  const std::string typed = read_watchers();
  send_status_if_changed();
  commands(typed);
  send_status_if_changed();
}

void kit_watch_stop() {
  if (!w.active) return;
  for (Watcher& watcher : w.watchers) {
    drain(watcher);
    kitsys::watch_close(watcher.fd);
  }
  kitsys::watch_stop(w.listen_fd);
  w = Watch{};
}
