// A Windows board's node 2 under Wine, for the end-to-end tests of the
// Windows programs: the door's folder (TAVR.EXE, TAVR.CFG, the host game's
// INFO.2 and PWL2.CFG in one place, as on Linux), the board's drop\ folder,
// and door_launcher.exe, which accepts the caller on a loopback TCP port and
// starts TAVR.EXE /N:2 with the socket inherited. The caller is tcp_caller
// on the harness's pseudo-terminal, so the screens are read as the Linux
// tests read them.
//
// The Windows programs come from TAVR_WINDOWS_BIN (make test-windows sets
// it, and a Wine prefix in WINEPREFIX); without it the tests skip.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/harness/terminal.h"
#include "tests/soak/host_game.h"

namespace winboard {

inline constexpr int kWaitMs = 30000;  // Wine's first start of a program is slow

// The folder of the Windows programs, or "" when the tests are to skip.
std::string windows_bin();
// A Linux path as Wine's programs see it (drive Z: is the root), with '\'.
std::string wine_path(const std::string& path);
// A Windows program and its arguments, run under Wine in `cwd`.
harness::Options wine_options(const std::vector<std::string>& args, const std::string& cwd);

// Where COM1 of the test's Wine prefix leads: scripts/test-windows.sh maps
// COM1 there (Wine's Ports key) when it makes the prefix, and a serial
// caller links it to the pseudo-terminal that is its cable. "" without a
// prefix.
std::string com1_link();

// TAVR.DAT after Board's caller (Sam Spaniel) used one visit today.
std::string ledger_of_one_visit();

// The start of a command line that runs a Windows program under Wine with
// this test's Wine prefix (for the scripted visits of tests/soak).
std::vector<std::string> wine_wrapper();

// One scripted visit (tests/soak's: in, talk, meal A, out) by the Linux
// door and by the Windows door under Wine, each on a host game of its own
// with the same files, started together: the door seeds its random picks
// (the waiter, the talk's outcome) with the second it starts in.
struct DoorPair {
  soak::Visit linux_door, windows_door;
};
DoorPair play_linux_and_windows();

class Board {
 public:
  // `news` switches the host game's daily news on in TAVR.CFG;
  // `node_config_extra` lines are added to PWL2.CFG.
  explicit Board(bool news = true, const std::string& node_config_extra = "");
  bool ok() const { return ok_; }

  // Starts the launcher and, once it listens, the caller on its port.
  // `on_console`: the launcher (and so the door) runs on a terminal of its
  // own, which Wine makes their console; else on pipes, without a console.
  ::testing::AssertionResult start(bool on_console = false);
  // The same on the serial line: the caller on the far end of a null-modem
  // cable (serial_caller) from COM1, which the launcher opens, synchronous
  // or `overlapped`, and hands the door (DOOR32.SYS comm type 1). The
  // cable's modem lines come from the null_modem library, preloaded into
  // the launcher and the door; COM1 is the link com1_link() names.
  ::testing::AssertionResult start_serial(bool overlapped = false);
  harness::Terminal& caller() { return *caller_; }
  harness::Piped& launcher() { return *launcher_; }

  // Sends `keys`, then waits for `text` on the caller's screen.
  ::testing::AssertionResult press(const std::string& keys, const std::string& text);
  // Waits for `bytes` in what the door sent since the last key.
  ::testing::AssertionResult see(const std::string& bytes);
  // The launcher's exit code (the door's).
  int wait_launcher(int timeout_ms = kWaitMs);

  harness::TestDir dir;

 private:
  bool ok_ = false;
  size_t mark_ = 0;
  // What the launcher printed so far, wherever it runs.
  std::string launcher_said() const;

  std::unique_ptr<harness::Piped> launcher_;
  std::unique_ptr<harness::Terminal> console_launcher_;
  std::unique_ptr<harness::Terminal> caller_;
};

}  // namespace winboard
