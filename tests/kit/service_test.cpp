#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "tests/kit/kit_fixture.h"
#include "tests/os_traits.h"

namespace {

using KitService = KitTest;

// Windows has no POSIX signals to raise (its Ctrl+C and console close are
// console events): the rows that raise one are skipped there.
using os_traits::kHasSignals;

TEST_F(KitService, EndOfInputEndsTheVisitOnceTypedKeysAreUsed) {
  start();
  line.input = "ab";
  line.hung_up = true;
  EXPECT_EQ(door_get_key(true), 'a');
  EXPECT_EQ(door_get_key(true), 'b');
  EXPECT_EQ(exit_code_of([] { door_get_key(true); }), DOOR_EXIT_CARRIER_LOST);
}

TEST_F(KitService, HangUpIsSeenWhileTheDoorWaitsForAFile) {
  start();
  line.hung_up = true;
  EXPECT_EQ(exit_code_of([] { door_service(); }), DOOR_EXIT_CARRIER_LOST);
}

TEST_F(KitService, TimeUsedUpTellsTheCallerAndEnds) {
  start();
  door_control.user_time_left = 2;
  door_control.inactivity_timeout = 0;
  clock.now_ms += 60'000;
  door_service();
  EXPECT_EQ(door_control.user_time_left, 1);
  line.on_idle = [this](int ms) { clock.now_ms += ms; };
  EXPECT_EQ(exit_code_of([] { door_get_key(true); }), DOOR_EXIT_TIME_UP);
  EXPECT_EQ(line.sent, "\x1b[0;37;40m\n\rYour time is up.\n\r\x1b[0m");
  EXPECT_EQ(clock.now_ms, 1'000'000 + 120'000);
}

TEST_F(KitService, InactivityWarnsThenEnds) {
  start();
  door_control.inactivity_timeout = 200;
  line.on_idle = [this](int ms) { clock.now_ms += ms; };
  int64_t started = clock.now_ms;
  EXPECT_EQ(exit_code_of([] { door_get_key(true); }), DOOR_EXIT_INACTIVITY);
  EXPECT_EQ(clock.now_ms - started, 200'000);
  EXPECT_NE(line.sent.find("Are you still there?"), std::string::npos);
  EXPECT_NE(line.sent.find("the door closes.\n\r"), std::string::npos);
}

TEST_F(KitService, AKeyPutsOffTheInactivityLimit) {
  start();
  door_control.inactivity_timeout = 10;
  clock.now_ms += 9'000;
  line.input = "k";
  EXPECT_EQ(door_get_key(true), 'k');
  clock.now_ms += 9'000;
  door_service();  // 9 s since the key: still on
  EXPECT_EQ(exit_code_of([this] {
              clock.now_ms += 1'000;
              door_service();
            }),
            DOOR_EXIT_INACTIVITY);
}

TEST_F(KitService, SysopSignalsHangUpOrDropToTheBoard) {
  if (!kHasSignals) GTEST_SKIP() << "no POSIX signals to raise";
  struct Case {
    int signal, code;
    bool dropped;
  };
  for (Case c :
       {Case{SIGUSR1, DOOR_EXIT_SYSOP_HANGUP, true}, Case{SIGUSR2, DOOR_EXIT_DROP_TO_BBS, false},
        Case{SIGHUP, DOOR_EXIT_CARRIER_LOST, false},
        Case{SIGTERM, DOOR_EXIT_CARRIER_LOST, false}}) {
    restart();
    start();
    raise(c.signal);
    EXPECT_EQ(exit_code_of([] { door_get_key(true); }), c.code) << "signal " << c.signal;
    EXPECT_EQ(line.dropped, c.dropped) << "signal " << c.signal;
  }
}

// Every way out hands the screen back in the terminal's own colours, on a
// line of its own, so the board's next text is not in the door's last colour;
// a colour nothing showed is not sent at all. SIGHUP (the line is gone)
// sends nothing, not even what was buffered.
TEST_F(KitService, EveryWayOutResetsTheColoursAndEndsTheLine) {
  enum Terminal { ansi, avatar, ascii };
  struct Case {
    const char* what;
    Terminal terminal;
    const char* drawn;  // after bright cyan
    std::function<void(FakeClock&)> leave;
    int code;
    const char* tail;  // what follows the drawn text; nullptr: nothing is sent
    bool raises_signal = false;
  };
  auto exit_with = [](int code) { return [code](FakeClock&) { door_exit(code, false); }; };
  auto signal_of = [](int sig) {
    return [sig](FakeClock&) {
      raise(sig);
      door_get_key(true);
    };
  };
  // The limit set, then `ms` pass before the line is serviced.
  auto after = [](int16_t* limit, int16_t value, int ms) {
    return [=](FakeClock& fake) {
      *limit = value;
      fake.now_ms += ms;
      door_service();
    };
  };
  auto minutes_left_then = [&](int16_t m, int ms) {
    return after(&door_control.user_time_left, m, ms);
  };
  auto idle_limit_then = [&](int16_t s, int ms) {
    return after(&door_control.inactivity_timeout, s, ms);
  };
  auto colour_then_exit = [](FakeClock&) {
    door_set_colour(14, 0);
    door_exit(0, false);
  };
  const Case cases[] = {
      {"the game's end mid-line", ansi, "Bye", exit_with(0), 0, "\x1b[0m\n\r"},
      {"the game's end after a line end", ansi, "Bye\n\r", exit_with(0), 0, "\x1b[0m"},
      {"a colour nothing shows, then the end", ansi, "Bye", colour_then_exit, 0, "\x1b[0m\n\r"},
      {"sysop hang-up", ansi, "Bye", signal_of(SIGUSR1), DOOR_EXIT_SYSOP_HANGUP, "\x1b[0m\n\r",
       true},
      {"drop to the board", ansi, "Bye", signal_of(SIGUSR2), DOOR_EXIT_DROP_TO_BBS, "\x1b[0m\n\r",
       true},
      {"SIGTERM", ansi, "Bye", signal_of(SIGTERM), DOOR_EXIT_CARRIER_LOST, "\x1b[0m\n\r", true},
      {"SIGINT", ansi, "Bye", signal_of(SIGINT), DOOR_EXIT_CARRIER_LOST, "\x1b[0m\n\r", true},
      {"SIGHUP", ansi, "Bye", signal_of(SIGHUP), DOOR_EXIT_CARRIER_LOST, nullptr, true},
      {"time up", ansi, "Bye", minutes_left_then(1, 60'000), DOOR_EXIT_TIME_UP,
       "\n\rYour time is up.\n\r\x1b[0m"},
      {"inactivity", ansi, "Bye", idle_limit_then(10, 10'000), DOOR_EXIT_INACTIVITY,
       "\n\rNo key for too long: the door closes.\n\r\x1b[0m"},
      {"AVATAR", avatar, "Bye", exit_with(0), 0, "\x16\x01\x07\n\r"},
      {"plain ASCII", ascii, "Bye", exit_with(0), 0, "\n\r"},
  };
  for (const Case& c : cases) {
    if (c.raises_signal && !kHasSignals) continue;
    restart();
    start();
    door_control.user_ansi = c.terminal != ascii;
    door_control.user_avatar = c.terminal == avatar;
    door_set_colour(11, 0);
    const std::string cyan = c.terminal == ansi     ? "\x1b[0;1;36;40m"
                             : c.terminal == avatar ? "\x16\x01\x0b"
                                                    : "";
    door_display(c.drawn);
    EXPECT_EQ(exit_code_of([&] { c.leave(clock); }), c.code) << c.what;
    EXPECT_EQ(line.sent, c.tail ? cyan + c.drawn + c.tail : std::string()) << c.what;
  }

  // A line that is gone gets nothing more; a visit that sent nothing, nothing.
  restart();
  start();
  door_display("Bye");
  line.hung_up = true;
  EXPECT_EQ(exit_code_of([] { door_get_key(true); }), DOOR_EXIT_CARRIER_LOST);
  EXPECT_EQ(line.sent, "");
  restart();
  EXPECT_EQ(exit_code_of([] { door_exit(0, false); }), 0);
  EXPECT_EQ(line.sent, "");
}

}  // namespace
