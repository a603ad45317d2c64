#include <gtest/gtest.h>
#include <signal.h>

#include "tests/kit/kit_fixture.h"

namespace {

using KitService = KitTest;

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
  clock.now += 60'000;
  door_service();
  EXPECT_EQ(door_control.user_time_left, 1);
  line.on_idle = [this](int ms) { clock.now += ms; };
  EXPECT_EQ(exit_code_of([] { door_get_key(true); }), DOOR_EXIT_TIME_UP);
  EXPECT_EQ(line.sent, "\n\rYour time is up.\n\r");
  EXPECT_EQ(clock.now, 1'000'000 + 120'000);
}

TEST_F(KitService, InactivityWarnsThenEnds) {
  start();
  door_control.inactivity_timeout = 200;
  line.on_idle = [this](int ms) { clock.now += ms; };
  int64_t started = clock.now;
  EXPECT_EQ(exit_code_of([] { door_get_key(true); }), DOOR_EXIT_INACTIVITY);
  EXPECT_EQ(clock.now - started, 200'000);
  EXPECT_NE(line.sent.find("Are you still there?"), std::string::npos);
  EXPECT_NE(line.sent.find("the door closes.\n\r"), std::string::npos);
}

TEST_F(KitService, AKeyPutsOffTheInactivityLimit) {
  start();
  door_control.inactivity_timeout = 10;
  clock.now += 9'000;
  line.input = "k";
  EXPECT_EQ(door_get_key(true), 'k');
  clock.now += 9'000;
  door_service();  // 9 s since the key: still on
  EXPECT_EQ(exit_code_of([this] {
              clock.now += 1'000;
              door_service();
            }),
            DOOR_EXIT_INACTIVITY);
}

TEST_F(KitService, SysopSignalsHangUpOrDropToTheBoard) {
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

}  // namespace
