// Set-up of the session tests: a temp directory as both the door's and the
// host game's directory, a fake clock, and the kit on a fake line.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "door/kit/door.h"
#include "door/kit/line/fake_line.h"
#include "platform/clock.h"
#include "platform/fake_clock.h"

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new directory, session and kit, for one more round inside a test.
  void fresh() {
    TearDown();
    SetUp();
  }

  // A local kit session on the fake line, ANSI colours, nothing sent yet.
  // The caller is on node 0; `keys` are queued, and when the kit waits for
  // more the line hangs up (so a scene waiting for a key ends the test with
  // the kit's carrier-lost exit, never hangs).
  void start_kit(const std::string& keys = "");
  // INFO.0 of a dog at `level` with `bones` and `fleas`, staff list `staff`.
  void write_info(int level, long bones, int fleas = 0, int staff = 0);
  // What the caller saw with every escape sequence removed.
  // (The kit composes output and sends it before a wait; a zero sleep sends it.)
  std::string text() {
    door_sleep(0);
    return plain(line.sent);
  }
  // Forgets what the caller has seen so far.
  void clear_screen() {
    door_sleep(0);
    line.sent.clear();
  }
  static std::string plain(const std::string& sent);

  std::string path(const std::string& name) const { return dir + name; }
  void write_file(const std::string& name, const std::string& bytes) const;
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const { return std::filesystem::exists(dir + name); }

  FakeLine line;
  platform::FakeClock clock;
  std::string dir;  // ends in '/'
};
