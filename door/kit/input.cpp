// Keys from the caller, and the line service that runs while the door waits.
#include <algorithm>
#include <string>

#include "door/kit/door.h"
#include "door/kit/kit_state.h"
#include "door/kit/line/system.h"
#include "door/kit/watch.h"
#include "platform/clock.h"

namespace {

constexpr int kWaitSliceMs = 100;  // a wait looks at signals this often
// How long the rest of an escape sequence may take after its ESC: a
// terminal's cursor report on a slow link may come in pieces a second
// apart, and a lone Esc key waits as long before it counts (as a terminal
// program's Esc delay does), so the ESC of a report split after it is
// never taken for one.
constexpr int kSequenceWindowMs = 1000;
constexpr size_t kMaxTypedAhead = 256;
constexpr int64_t kMinuteMs = 60 * 1000;

int64_t now_ms() { return platform::clock().monotonic_ms(); }

int take_key() {
  KitState& k = kit();
  int key = k.keys.front();
  k.keys.pop_front();
  if (k.probe_keys > 0) --k.probe_keys;
  return key;
}

// Tells the caller why the door closes, then ends the visit.
[[noreturn]] void end_visit(int code, const char* message) {
  door_display(message);
  door_exit(code, false);
}

void count_down_time() {
  KitState& k = kit();
  int64_t now = now_ms();
  while (now - k.minute_mark_ms >= kMinuteMs) {
    k.minute_mark_ms += kMinuteMs;
    if (door_control.user_time_left > 0) --door_control.user_time_left;
  }
  if (door_control.user_time_left <= 0) end_visit(DOOR_EXIT_TIME_UP, "\n\rYour time is up.\n\r");
}

void watch_inactivity() {
  KitState& k = kit();
  int limit = door_control.inactivity_timeout;
  if (limit <= 0) return;
  int64_t idle = now_ms() - k.last_key_ms;
  const int64_t second = kit_line_second_ms();
  if (idle >= limit * second) {
    end_visit(DOOR_EXIT_INACTIVITY, "\n\rNo key for too long: the door closes.\n\r");
  }
  int warn_before = std::min(30, limit / 2);
  if (!k.inactivity_warned && idle >= (limit - warn_before) * second) {
    k.inactivity_warned = true;
    const std::string warning = "\a\n\rAre you still there? Press a key, or the door closes in " +
                                std::to_string(warn_before) + " seconds.\n\r";
    door_display(warning.c_str());
    kit_flush();
  }
}

}  // namespace

namespace {
uint64_t waits = 0;  // door_waits: never reset, so a kept count never matches a later one falsely
}  // namespace

void kit_count_wait() { ++waits; }

uint64_t door_waits() { return waits; }

int kit_pump_input(int timeout_ms) {
  KitState& k = kit();
  if (!k.line || k.line_gone) return -1;
  if (timeout_ms > 0) kit_count_wait();
  char buffer[256];
  int n = k.line->receive(buffer, sizeof buffer, timeout_ms);
  if (n < 0) {
    k.line_gone = true;
    k.decoder.timeout(k.keys);
    return -1;
  }
  const int64_t now = now_ms();
  if (n == 0) {
    // Nothing came: a sequence whose second is up is settled.
    if (k.decoder.escape_pending() && now - k.decoder.pending_since_ms() >= kSequenceWindowMs) {
      k.decoder.timeout(k.keys);
    }
    return 0;
  }
  k.last_key_ms = now;
  k.inactivity_warned = false;
  k.decoder.set_utf8(door_control.user_utf8);
  k.decoder.feed(buffer, static_cast<size_t>(n), k.keys, now);
  // A flood of typed-ahead keys is cut, not kept without limit.
  if (k.keys.size() > kMaxTypedAhead) k.keys.resize(kMaxTypedAhead);
  return n;
}

void door_service() {
  kit_ensure_init();
  KitState& k = kit();
  kit_end_on_signal();
  kit_pump_input(0);
  kit_watch_service();
  // Keys typed before the line closed still count (a script's piped keys);
  // not those of a caller who stopped reading: nobody sees what they draw.
  if (k.line_gone && (k.keys.empty() || kitsys::write_stalled())) {
    door_exit(DOOR_EXIT_CARRIER_LOST, false);
  }
  count_down_time();
  watch_inactivity();
}

void door_clear_keys() {
  kit_ensure_init();
  // Bounded, so a caller who keeps typing cannot hold the door here.
  for (int i = 0; i < 64 && kit_pump_input(0) > 0; ++i) {
  }
  // The keys typed while the probe waited were typed before any screen
  // was drawn: they stay, once.
  KitState& k = kit();
  k.keys.erase(k.keys.begin() + static_cast<std::ptrdiff_t>(std::min(k.probe_keys, k.keys.size())),
               k.keys.end());
  k.probe_keys = 0;
}

int door_get_key(bool wait) {
  kit_ensure_init();
  kit_flush();
  KitState& k = kit();
  for (;;) {
    door_service();
    if (!k.keys.empty()) return take_key();
    if (!wait) return 0;  // a sequence still coming is a later call's
    // While the rest of a sequence may come, no longer than its second.
    int64_t slice = kWaitSliceMs;
    if (k.decoder.escape_pending()) {
      slice = std::clamp<int64_t>(k.decoder.pending_since_ms() + kSequenceWindowMs - now_ms(), 1,
                                  kWaitSliceMs);
    }
    kit_pump_input(static_cast<int>(slice));
  }
}
