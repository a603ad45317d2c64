// TAVR.EXE for Windows on a serial line, under Wine: the board opens COM1
// and hands the door its handle in DOOR32.SYS (comm type 1). COM1 is a
// pseudo-terminal (Wine's Ports key, see scripts/test-windows.sh) whose
// master is the caller's end of a null-modem cable (serial_caller); the
// cable's modem lines, which a pseudo-terminal has not, come from the
// null_modem library preloaded into Wine: the carrier is up while the
// caller's end is open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/e2e/door.h"
#include "tests/windows/windows_board.h"

namespace winboard {
namespace {

#define SKIP_WITHOUT_WINDOWS_BUILD() \
  if (windows_bin().empty()) GTEST_SKIP() << "TAVR_WINDOWS_BIN is not set (make test-windows)"

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The visit of door_e2e_test's socket visit: in, talk, meal A, out, and
// the board's line after the door.
::testing::AssertionResult play(Board& board) {
  struct Step {
    const char* keys;
    const char* until;
  };
  const Step steps[] = {{"", "PAW A KEY!"},        {" ", "eturn to Streets"},
                        {"g", "rder your food"},   {"t", "PAW A KEY!"},
                        {" ", "rder your food"},   {"o", "12,000"},
                        {"a", "PAW A KEY!"},       {" ", "rder your food"},
                        {"q", "eturn to Streets"}, {"r", "BOARD: back at the board"}};
  for (const Step& step : steps) {
    const auto seen = *step.keys ? board.press(step.keys, step.until) : board.see(step.until);
    if (!seen) return seen;
    if (std::string(step.until) == "12,000") board.caller().pump(300);  // the menu drawn whole
  }
  return board.see("(door exit 0)\r\n");
}

// The same visit over the board's socket and over COM1, both doors started
// in one second (the door seeds its random picks with it): the caller gets
// the same bytes on either line, the board's own line after the door
// included.
TEST(WindowsSerial, AWholeVisitOnCom1SendsTheBytesOfTheSocketVisit) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  std::string socket_bytes, serial_bytes;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Board socket_board, serial_board;
    ASSERT_TRUE(socket_board.ok() && serial_board.ok());
    using namespace std::chrono;
    std::this_thread::sleep_until(time_point_cast<seconds>(system_clock::now()) + seconds(1) +
                                  milliseconds(20));
    ::testing::AssertionResult socket_visit = ::testing::AssertionFailure();
    std::thread socket_thread([&] {
      socket_visit = socket_board.start();
      if (socket_visit) socket_visit = play(socket_board);
    });
    ::testing::AssertionResult serial_visit = serial_board.start_serial();
    if (serial_visit) serial_visit = play(serial_board);
    socket_thread.join();
    ASSERT_TRUE(socket_visit);
    ASSERT_TRUE(serial_visit);
    EXPECT_EQ(socket_board.wait_launcher(), 0);
    EXPECT_EQ(serial_board.wait_launcher(), 0) << serial_board.launcher().raw();
    EXPECT_NE(serial_board.launcher().raw().find("DOOR EXIT 0"), std::string::npos);
    EXPECT_EQ(serial_board.dir.read_file("TAVR.DAT"), ledger_of_one_visit());
    socket_bytes = socket_board.caller().raw();
    serial_bytes = serial_board.caller().raw();
    std::printf("[ serial ] visit %d: %zu bytes on COM1, %zu on the socket, %s\n", attempt + 1,
                serial_bytes.size(), socket_bytes.size(),
                serial_bytes == socket_bytes ? "the same" : "not the same");
    if (socket_bytes == serial_bytes) break;
  }
  EXPECT_GT(serial_bytes.size(), 4000u);
  ASSERT_EQ(serial_bytes.size(), socket_bytes.size());
  EXPECT_TRUE(serial_bytes == socket_bytes);
}

// The caller hangs up on COM1: the carrier drops, the door ends with code 1
// and the visit it used stands whole. At the entrance's wait; while the
// door is blocked in a write to a caller who stopped reading (the keys
// each draw the entrance again, far more than the cable holds); and on a
// port the board opened overlapped, where Wine 8 brings the door no byte
// at all: the hang-up still ends it.
TEST(WindowsSerial, TheCallerHangsUpAndTheDoorEndsWithCarrierLost) {
  SKIP_WITHOUT_WINDOWS_BUILD();
  enum class When { at_the_entrance, mid_write, overlapped_port };
  const struct {
    When when;
    const char* name;
  } cases[] = {{When::at_the_entrance, "at the entrance"},
               {When::mid_write, "mid-write"},
               {When::overlapped_port, "overlapped port"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    ASSERT_TRUE(board.ok());
    ASSERT_TRUE(board.start_serial(c.when == When::overlapped_port));
    harness::Terminal& t = board.caller();
    if (c.when == When::overlapped_port) {
      ASSERT_TRUE(board.see("\x1b[6n"));  // the door's first bytes, its probe
      t.pump(500);
    } else {
      ASSERT_TRUE(board.see("PAW A KEY!"));
      ASSERT_TRUE(board.press(" ", "eturn to Streets"));
      t.pump(300);
    }
    size_t entrances = 0;
    if (c.when == When::mid_write) {
      ASSERT_TRUE(t.send(std::string(2000, 'x')));
      usleep(2'000'000);  // nobody reads: the door's writes fill the cable and stop
      EXPECT_EQ(board.wait_launcher(0), harness::kStillRunning);
      for (size_t at = t.raw().find("eturn to Streets"); at != std::string::npos;
           at = t.raw().find("eturn to Streets", at + 1)) {
        ++entrances;
      }
    }
    const long long hung_up = now_ms();
    t.hang_up();
    EXPECT_EQ(board.wait_launcher(), 1) << board.launcher().raw() << board.launcher().err();
    const long long took = now_ms() - hung_up;
    std::printf("[ serial ] %s: door exit after the hang-up in %lld ms\n", c.name, took);
    EXPECT_LT(took, 5000) << "the door waited for a limit, not for the carrier";
    EXPECT_NE(board.launcher().raw().find("DOOR EXIT 1"), std::string::npos);
    if (c.when == When::mid_write) {
      EXPECT_LT(entrances, 200u) << "the door was not held up";
    }
    if (c.when != When::overlapped_port) {
      EXPECT_EQ(board.dir.read_file("TAVR.DAT"), ledger_of_one_visit());
    }
    EXPECT_FALSE(board.dir.exists("NOTE.7"));
  }
}

}  // namespace
}  // namespace winboard
