// Output to the caller: composed in a buffer, encoded for the terminal, sent
// before any wait for input, before a pause and at exit.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "door/kit/codes/encode.h"
#include "door/kit/door.h"
#include "door/kit/kit_state.h"
#include "door/kit/line/system.h"
#include "door/kit/watch.h"
#include "platform/clock.h"

DoorTerminal door_terminal_kind(const DoorControl& control) {
  if (control.user_avatar) return DoorTerminal::avatar;
  if (control.user_rip) return DoorTerminal::rip;
  if (control.user_ansi) return DoorTerminal::ansi;
  return DoorTerminal::ascii;
}

namespace {

constexpr size_t kFlushAt = 4096;

DoorTerminal terminal() { return door_terminal_kind(door_control); }

// Text the game sends with codes of its own (a clear screen, RIPscrip, an
// AVATAR form feed that resets the colour) leaves the screen's attribute
// unknown, so the next colour is sent in full.
void note_own_codes(const char* text, size_t size) {
  if (memchr(text, '\x1b', size) || memchr(text, '\f', size) || memchr(text, '\x16', size)) {
    kit().attribute = -1;
  }
}

// Nothing is drawn in the terminal's own default colours (they may be dark
// on light): before the first character with no colour set, grey on black.
void colours_before_text(const char* text, size_t size) {
  if (kit().attribute >= 0 || terminal() == DoorTerminal::ascii) return;
  for (size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x20) {
      door_set_attribute(0x07);
      return;
    }
  }
}

void show(const char* text, size_t size) {
  kit_ensure_init();
  colours_before_text(text, size);
  note_own_codes(text, size);
  kit_send(encode_text(text, size, door_control.user_utf8));
}

}  // namespace

void kit_send(const std::string& bytes) {
  KitState& k = kit();
  if (bytes.empty()) return;
  k.out += bytes;
  k.colour_at = std::string::npos;  // a colour held back now shows
  k.sent_any = true;
  k.line_start = bytes.back() == '\r';
  if (k.out.size() >= kFlushAt || (k.line && !k.line->buffered())) kit_flush();
}

// A caller who stops reading holds a write no longer than the inactivity
// limit, nor past the end of the caller's time (at least a second, so the
// last words of a visit get their chance).
void set_write_limit() {
  const KitState& k = kit();
  const int64_t second = kit_line_second_ms();
  int64_t limit = INT64_MAX;
  if (door_control.inactivity_timeout > 0) limit = door_control.inactivity_timeout * second;
  const int64_t time_left = int64_t{door_control.user_time_left} * 60'000 -
                            (platform::clock().monotonic_ms() - k.minute_mark_ms);
  kitsys::set_write_limit_ms(std::max(std::min(limit, time_left), second));
}

void kit_flush() {
  KitState& k = kit();
  const size_t end = std::min(k.colour_at, k.out.size());
  if (end == 0) return;
  if (kitsys::line_lost_by_signal()) k.line_gone = true;  // SIGHUP: nothing more goes out
  set_write_limit();
  if (k.line && !k.line_gone && !k.line->send(k.out.data(), end)) k.line_gone = true;
  kit_watch_tee(k.out.substr(0, end));
  k.out.erase(0, end);
  if (k.colour_at != std::string::npos) k.colour_at = 0;
}

int kit_drop_held_colour() {
  KitState& k = kit();
  if (k.colour_at == std::string::npos) return k.attribute;
  k.out.resize(k.colour_at);
  k.colour_at = std::string::npos;
  return k.colour_from;
}

void door_display(const char* text) {
  if (text) show(text, strlen(text));
}

void door_put_char(char c) { show(&c, 1); }

void door_repeat(char c, int count) {
  kit_ensure_init();
  if (count <= 0) return;
  colours_before_text(&c, 1);
  note_own_codes(&c, 1);
  kit_send(encode_repeat(terminal(), door_control.user_utf8, c, count > 255 ? 255 : count));
}

void door_set_colour(int foreground, int background) {
  door_set_attribute((foreground & 0x0F) | ((background & 0x0F) << 4));
}

void door_set_attribute(int attribute) {
  kit_ensure_init();
  KitState& k = kit();
  DoorTerminal t = terminal();
  if (t == DoorTerminal::ascii) return;
  attribute &= 0xFF;
  // A colour set after another with nothing shown between replaces it.
  const int from = kit_drop_held_colour();
  const std::string bytes = encode_attribute(t, from, attribute);
  if (!bytes.empty()) {
    k.colour_at = k.out.size();
    k.colour_from = from;
    k.out += bytes;
    if (k.out.size() >= kFlushAt) kit_flush();
  }
  k.attribute = attribute;
}

void door_clear_line() {
  kit_ensure_init();
  kit_send(encode_clear_line(terminal()));
}

// The line is not serviced meanwhile (no keys are read, no time counted),
// but a hang-up or the sysop's signal still ends the visit at once.
void door_sleep(int milliseconds) {
  kit_ensure_init();
  kit_flush();
  kit_count_wait();
  kitsys::sleep_unless_signalled(milliseconds);
  kit_end_on_signal();
}
