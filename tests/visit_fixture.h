// What the host link's and the session's tests share: a fresh visit whose
// program and host-game directory is a scratch directory, the kit on a fake
// line and a fake clock, and a local start of the kit.
#pragma once

#include <filesystem>
#include <string>

#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/kit/fixed_field.h"
#include "door/kit/line/fake_line.h"
#include "door/kit/test_seams.h"
#include "platform/fake_clock.h"
#include "platform/system_log.h"

namespace test_support {

// A fresh visit in `dir` (ending in '/'), on `line` and `clock`. What the
// visit would tell the system log goes nowhere (a test that reads it puts
// its own sink in).
inline void begin_visit(const std::string& dir, platform::FakeClock& clock, FakeLine& line) {
  platform::set_system_log_sink([](const std::string&) {});
  platform::set_clock(&clock);
  door_reset_for_tests();
  door_use_line(&line);
  visit = Visit{};
  visit.program_directory = dir;
  visit.host_directory = dir;
  visit.ledger_path = dir + "TAVR.DAT";
}

// The kit, line and clock put back, and `dir` removed with its files.
inline void end_visit(const std::filesystem::path& dir) {
  door_reset_for_tests();
  door_use_line(nullptr);
  platform::set_clock(nullptr);
  platform::set_system_log_sink(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// door_init for the local caller `name` (no drop file), then a terminal of
// plain abilities, ANSI when `ansi`, no inactivity timeout and '~' as the
// colour delimiter.
inline void start_local_kit(const char* name, bool ansi) {
  door_control.force_local = true;
  door_control.disable_flags |= DIS_DROPFILE;
  copy_field(door_control.user_name, name);
  copy_field(door_control.program_name, "Grumbleby's BAR & GRILL v.2.00");
  door_init();
  door_control.user_ansi = ansi;
  door_control.user_avatar = false;
  door_control.user_rip = false;
  door_control.user_utf8 = false;
  door_control.inactivity_timeout = 0;
  door_control.colour_delimiter = '~';
}

}  // namespace test_support
