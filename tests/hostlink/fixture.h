// Shared set-up of the host-link tests: a temp directory as the host game's
// and the door's directory, a fake clock, and the kit on a fake line.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "door/kit/line/fake_line.h"
#include "platform/clock.h"
#include "platform/fake_clock.h"

using platform::FakeClock;

class HostlinkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a local kit session on the fake line (ANSI colours unless
  // `ansi` is false) and forgets what it sent while starting.
  void start_kit(bool ansi = true);
  // What the caller saw: text as sent, with every change of the colour
  // attribute shown as "{XX}" (hex attribute) and other escape sequences as
  // "{<final letter>}". Independent of how the kit spells its sequences.
  // What the kit has composed and not sent yet counts (a colour nothing has
  // shown yet stays with the kit until text follows).
  std::string screen() const { return screen_of(composed()); }
  // Every byte the kit has composed: sent, and still with the kit.
  std::string composed() const;
  // Sends what the kit holds (a colour nothing has shown yet stays) and
  // forgets what was sent.
  void clear_sent();
  // Light grey set and shown, nothing sent yet: the next colour change shows.
  void fresh_screen();
  static std::string screen_of(const std::string& sent);

  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write_file(const std::string& name, const std::string& bytes) const;
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

  FakeLine line;
  FakeClock clock;
  std::filesystem::path dir;
};

// "{XX}": the attribute marker of HostlinkTest::screen().
std::string attr(int attribute);
// The INFO.<node> of a sample dog: number 12, level 3, name `4Rex, user rex,
// terminal 1, 12000 bones (CR LF lines).
std::string sample_info();
