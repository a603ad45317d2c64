/*
 * Sets up a board directory, runs the Windows door in it under Wine, and plays the caller at the
 * other end of the line. The Board constructor writes the files; start or start_serial then runs
 * the launcher and the caller's program, and press, see and wait_launcher work only after one of
 * them. Over a socket the launcher comes first, because the caller needs its port; over COM1 the
 * caller comes first, because the launcher needs the cable. mark_ is the place in the caller's
 * received bytes from which see searches.
 */
#include "tests/windows/windows_board.h"

#include <unistd.h>

#include <cstdlib>

#include "door/hostlink/turn_record.h"
#include "tests/e2e/door.h"
#include "tests/harness/board_files.h"

namespace winboard {

// Empty when the variable is unset or empty, which the tests take as the sign to skip. Otherwise
// it ends in a slash, so a file name can be appended directly.
std::string windows_bin() {
  const char* bin = std::getenv("TAVR_WINDOWS_BIN");
  return bin && *bin ? std::string(bin) + "/" : std::string();
}

// Wine shows the host's root as drive Z:, so "/tmp/a/" becomes "Z:\tmp\a\". The path must be
// absolute.
std::string wine_path(const std::string& path) {
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

// Variables that are not set here are left out rather than passed on empty.
harness::Options wine_options(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {"/bin/sh", std::string(TAVR_SOURCE_DIR) + "/scripts/wine.sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  harness::Options options(argv, cwd);
  for (const char* name : {"WINEPREFIX", "HOME", "TMPDIR"}) {
    if (const char* value = std::getenv(name))
      options.env.push_back(std::string(name) + "=" + value);
  }
  options.env.push_back("WINEDEBUG=-all");
  options.env.push_back("LANG=C.UTF-8");
  options.env.push_back("DISPLAY=");
  return options;
}

std::string com1_link() {
  const char* prefix = std::getenv("WINEPREFIX");
  return prefix && *prefix ? std::string(prefix) + "/com1" : std::string();
}

// The record starts zeroed, so the bytes after the name are fixed and the result can be compared
// with a whole TAVR.DAT. The day is read at the call.
std::string ledger_of_one_visit() {
  TurnRecord visit{};
  std::snprintf(visit.name, sizeof visit.name, "%s", "Sam Spaniel");
  visit.day = static_cast<int16_t>(today());
  visit.turns = 1;
  const auto bytes = encode_turn_record(visit);
  return std::string(bytes.begin(), bytes.end());
}

// The settings go in as arguments of env, for a runner that takes a command prefix; they must
// stand before /bin/sh, or env would not read them as settings.
std::vector<std::string> wine_wrapper() {
  std::vector<std::string> wrapper = {"/usr/bin/env", "WINEDEBUG=-all", "LANG=C.UTF-8"};
  for (const char* name : {"WINEPREFIX", "HOME", "TMPDIR"}) {
    if (const char* value = std::getenv(name)) wrapper.push_back(std::string(name) + "=" + value);
  }
  wrapper.push_back("/bin/sh");
  wrapper.push_back(std::string(TAVR_SOURCE_DIR) + "/scripts/wine.sh");
  return wrapper;
}

DoorPair play_linux_and_windows() {
  soak::VisitPlan wine;
  wine.wrapper = wine_wrapper();
  wine.step_timeout_ms = kWaitMs;
  soak::VisitPair pair = soak::play_beside(windows_bin() + "TAVR.EXE", wine);
  return {pair.native, pair.other};
}

Board::Board(bool news, const std::string& node_config_extra) {
  const std::string bin = windows_bin();
  if (bin.empty() || dir.path().empty()) return;
  std::vector<std::string> info = {"7",           "3", "0",    "`$Biscuit `7the `@Bold",
                                   "Sam Spaniel", "0", "12000"};
  while (info.size() < 21) info.push_back("0");
  info.push_back("12");
  // The chain stops at the first step that fails, and ok_ is then false.
  ok_ = !dir.install(bin + "TAVR.EXE").empty() && !dir.install(bin + "door_launcher.exe").empty() &&
        dir.make_directory("drop") &&
        dir.write_file("TAVR.CFG",
                       harness::crlf_lines({wine_path(dir.path()), "4", news ? "1" : "0"})) &&
        dir.write_file("INFO.2", harness::crlf_lines(info)) &&
        dir.write_file("PWL2.CFG", harness::crlf_lines({"; node 2", "Node 2",
                                                        "BBSDir " + wine_path(dir.file("drop/"))}) +
                                       node_config_extra);
}

::testing::AssertionResult Board::start(bool on_console) {
  const harness::Options options =
      wine_options({dir.file("door_launcher.exe"), wine_path(dir.file("drop/DOOR32.SYS")),
                    wine_path(dir.file("TAVR.EXE")), "/N:2"},
                   dir.file("drop"));
  bool listening = false;
  if (on_console) {
    // A console draws its text on the terminal: the port is whole once the
    // cursor has gone on to the next row.
    console_launcher_ = std::make_unique<harness::Terminal>(options);
    harness::Terminal& t = *console_launcher_;
    listening = t.wait_for_text("PORT ", kWaitMs);
    for (int i = 0; listening && i < kWaitMs / 20 && t.row_text(t.cursor_row()).find("PORT") == 0;
         ++i) {
      t.pump(20);
    }
  } else {
    launcher_ = std::make_unique<harness::Piped>(options);
    // The line end shows that the port number has arrived whole.
    listening = launcher_->wait_for_bytes("\n", kWaitMs);
  }
  const std::string said = launcher_said();
  const size_t at = said.find("PORT ");
  if (!listening || at == std::string::npos) {
    return ::testing::AssertionFailure() << "the launcher never listened: " << said;
  }
  // With "PORT 5012" at 0 the line end is at 9, and 9 - 0 - 5 leaves the four digits.
  const std::string port = said.substr(at + 5, said.find_first_of("\r\n", at) - at - 5);
  caller_ = std::make_unique<harness::Terminal>(harness::Options({TAVR_TCP_CALLER, port}));
  mark_ = 0;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Board::start_serial(bool overlapped) {
  const std::string link = com1_link();
  if (link.empty()) return ::testing::AssertionFailure() << "no WINEPREFIX";
  // A link left by an earlier run would end the wait below at once and lead COM1 to a dead
  // terminal.
  unlink(link.c_str());
  caller_ = std::make_unique<harness::Terminal>(harness::Options({TAVR_SERIAL_CALLER, link}));
  char target[256];
  bool linked = false;
  for (int i = 0; i < kWaitMs / 20 && !linked; ++i) {
    // Only the link's presence counts, not its target: serial_caller renames it into place after
    // the slave is set raw.
    linked = readlink(link.c_str(), target, sizeof target) > 0;
    if (!linked) caller_->pump(20);
  }
  if (!linked) return ::testing::AssertionFailure() << "the serial caller made no cable";
  harness::Options options = wine_options(
      {dir.file("door_launcher.exe"), overlapped ? "--com1-overlapped" : "--com1",
       wine_path(dir.file("drop/DOOR32.SYS")), wine_path(dir.file("TAVR.EXE")), "/N:2"},
      dir.file("drop"));
  // Without this library the pseudo-terminal has no modem lines, and the door could see no
  // carrier.
  options.env.push_back(std::string("LD_PRELOAD=") + TAVR_NULL_MODEM);
  launcher_ = std::make_unique<harness::Piped>(options);
  if (!launcher_->wait_for_bytes("\n", kWaitMs) ||
      launcher_said().find("COM1 ") == std::string::npos) {
    return ::testing::AssertionFailure()
           << "the launcher never opened COM1 (scripts/test-windows.sh maps it to " << link
           << " in the prefix it makes): " << launcher_said();
  }
  mark_ = 0;
  return ::testing::AssertionSuccess();
}

std::string Board::launcher_said() const {
  if (console_launcher_) return console_launcher_->screen_text();
  return launcher_ ? launcher_->raw() + launcher_->err() : std::string();
}

::testing::AssertionResult Board::see(const std::string& bytes) {
  // mark_ stays put, so a second call can still find text that arrived together with the first.
  if (caller_->wait_for_bytes(bytes, kWaitMs, mark_)) {
    // A pause drops the keys typed while its screen was drawn, up to just
    // after its prompt went out: a key must come a moment later.
    if (bytes.find("PAW A KEY!") != std::string::npos) caller_->pump(150);
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "never saw \"" << bytes << "\"; screen:\n"
         << caller_->screen_text() << "\nlauncher: " << launcher_said();
}

::testing::AssertionResult Board::press(const std::string& keys, const std::string& bytes) {
  // Taken before the keys go out: a quick answer is not missed, and an earlier "PAW A KEY!" does
  // not pass for the new one.
  mark_ = caller_->raw().size();
  if (!caller_->send(keys)) return ::testing::AssertionFailure() << "line closed";
  return see(bytes);
}

int Board::wait_launcher(int timeout_ms) {
  return console_launcher_ ? console_launcher_->wait_exit(timeout_ms)
                           : launcher_->wait_exit(timeout_ms);
}

}  // namespace winboard
