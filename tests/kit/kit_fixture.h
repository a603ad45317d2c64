// A kit session on a fake line and a fake clock, for the kit's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/kit/door.h"
#include "door/kit/kit_state.h"
#include "door/kit/line/fake_line.h"
#include "door/kit/test_seams.h"
#include "platform/fake_clock.h"

// door_exit's hook throws this, so a test sees the exit code.
struct KitExit {
  int code;
};

using platform::FakeClock;

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.wall_follows = true;  // the wall clock moves with the monotonic one
    clock.now_ms = 1'000'000;
    platform::set_clock(&clock);
    restart();
  }
  // A fresh kit session on a fresh fake line, not yet started.
  virtual void restart() {
    door_reset_for_tests();
    line = FakeLine();
    door_use_line(&line);
    door_set_exit_hook([](int code) { throw KitExit{code}; });
    door_control.force_local = true;
    strcpy(door_control.user_name, "Rex");
    strcpy(door_control.program_name, "TAVR");
  }
  void TearDown() override {
    door_reset_for_tests();
    door_use_line(nullptr);
    door_set_exit_hook(nullptr);
    platform::set_clock(nullptr);
  }
  // Starts the session and forgets what door_init sent.
  void start() {
    door_init();
    door_get_key(false);  // flushes
    line.sent.clear();
  }
  // The exit code of `run`, or -1 when it returned.
  template <typename F>
  int exit_code_of(F run) {
    try {
      run();
    } catch (const KitExit& e) {
      return e.code;
    }
    return -1;
  }

  // Every byte the kit has composed: sent, and still with the kit.
  std::string composed() const { return line.sent + kit().out; }

  FakeLine line;
  FakeClock clock;
};
