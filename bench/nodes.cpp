/*
 * Builds a host game's directory tree and plays one caller's visit through the door's pipes.
 * HostGame writes the files, first the shared ones and then each node's own, and must be ok before
 * callers are added. remote_visit starts the door with that node's options and hands it to Script,
 * which alternates between waiting for a prompt and sending a key. Timings, output and the first
 * failure are gathered in RemoteVisit.
 */
#include "bench/nodes.h"

#include <chrono>
#include <vector>

#include "bench/visit_setup.h"

namespace bench {

const char* const kLaunchLine = "`@NEWS FLASH: `!Grumbleby's Bar & Grill is now ONLINE!";

namespace {

const char* const kNewsSeparator = "                            `@---`$:`@---`$:`@---`$";

std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& line : all) text += line + "\r\n";
  return text;
}

// Level 1 (meal A costs 250 bones), bones enough for every meal, fleas 10.
std::string info_file(const Caller& c) {
  std::vector<std::string> all = {std::to_string(c.player),
                                  "1",
                                  "0",
                                  "`$Dog `7of `@" + c.user_name,
                                  c.user_name,
                                  "0",
                                  "100000"};
  while (all.size() < 21) all.push_back("0");
  all.push_back("10");
  return lines(all);
}

// Comm type 0 (standard I/O), handle -1, as Linux boards write it.
std::string door32_sys(const Caller& c) {
  return lines({"0", "-1", "0", "Bench BBS", "1", c.user_name, c.user_name, "50", "60",
                std::to_string(c.emulation), std::to_string(c.node)});
}

std::string drop(int node) { return "drop" + std::to_string(node); }

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The caller's side of one visit.
class Script {
 public:
  Script(harness::Piped& door, RemoteVisit& visit, int timeout_ms)
      : door_(door), visit_(visit), timeout_ms_(timeout_ms) {}

  // Waits for `text` in what came after the last key.
  bool wait(const std::string& text) {
    // The clock starts afresh here, so the timeout limits each wait and not the visit as a whole.
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      answer_probe();
      if (door_.raw().find(text, mark_) != std::string::npos) return true;
      double left = timeout_ms_ - ms_since(start);
      if (left <= 0) return fail("never saw \"" + text + "\"");
      // Pumps in slices of at most 51 ms, so that a probe is answered soon after it comes. The
      // added 1 keeps a remainder such as 0.4 ms from being cut to a zero wait.
      if (!door_.pump(static_cast<int>(std::min(left, 50.0)) + 1)) {
        // The last bytes can arrive together with the close, so they are searched once more before
        // giving up.
        if (door_.raw().find(text, mark_) != std::string::npos) return true;
        return fail("line closed before \"" + text + "\"");
      }
    }
  }
  bool press(const std::string& keys) {
    // Taken before the send, so a quick reply still lies after the mark, while an older copy of
    // the same prompt lies before it and cannot satisfy the next wait.
    mark_ = door_.raw().size();
    return door_.send(keys) || fail("line closed before the key " + keys);
  }
  bool press_then(const std::string& keys, const std::string& text) {
    return press(keys) && wait(text);
  }
  bool pause() { return wait("PAW A KEY!") && press(" "); }
  // Keeps the first reason, as later ones tend to follow from it, and returns false so that
  // callers can return it directly.
  bool fail(const std::string& why) {
    if (visit_.why.empty()) visit_.why = why;
    return false;
  }

 private:
  // The kit asks where the cursor is at the start, three columns left of
  // the margin, and after a zero-width character there: a code page 437
  // terminal has moved three columns.
  void answer_probe() {
    // Searches from the start and not from the mark, since a key press may have moved the mark
    // past the query. All three replies go out at once, and a second answer would reach the door
    // as stray keys.
    if (probe_answered_ || door_.raw().find("\x1b[6n") == std::string::npos) return;
    probe_answered_ = true;
    door_.send("\x1b[1;1R\x1b[1;77R\x1b[1;80R");
  }

  harness::Piped& door_;
  RemoteVisit& visit_;
  int timeout_ms_;
  size_t mark_ = 0;
  bool probe_answered_ = false;
};

// Prompts are matched as raw bytes, so each text must be one the door sends unbroken by a colour
// sequence. An award is counted once its pause is answered and the menu is back. Success means the
// closing screen was reached, not that the door has exited.
bool play(Script& s, RemoteVisit& visit) {
  if (!s.pause() || !s.wait("eturn to Streets")) return false;  // title, entrance
  if (!s.press_then("g", "rder your food")) return false;
  // The talk always ends in one award; so does meal A (served or spoiled).
  if (!s.press("t") || !s.pause() || !s.wait("rder your food")) return false;
  ++visit.awards;
  if (!s.press_then("o", "BONES IN PAW: ") || !s.press("a") || !s.pause() ||
      !s.wait("rder your food")) {
    return false;
  }
  ++visit.awards;
  return s.press_then("q", "eturn to Streets") && s.press("r") && s.wait("Now returning to: ");
}

}  // namespace

HostGame::HostGame(const std::string& exe, int turns_per_day, int news) {
  if (dir_.path().empty()) return;
  // The chain stops at the first failure and leaves ok_ false; the directories come first because
  // the files go into them.
  ok_ = dir_.make_directory("door") && dir_.make_directory("host") &&
        !dir_.install(exe, "door/TAVR.EXE").empty() &&
        write("door/TAVR.CFG",
              lines({dir_.file("host/"), std::to_string(turns_per_day), std::to_string(news)})) &&
        write("host/PWL.NWS", lines({kLaunchLine, kNewsSeparator}));
}

bool HostGame::write(const std::string& relative, const std::string& bytes) const {
  return dir_.write_file(relative, bytes);
}

std::string HostGame::read(const std::string& relative) const { return dir_.read_file(relative); }

bool HostGame::add(const Caller& c) const {
  const std::string node = std::to_string(c.node);
  return dir_.make_directory(drop(c.node)) && write("host/INFO." + node, info_file(c)) &&
         write("host/PWL" + node + ".CFG",
               lines({"; node " + node + " of the bench board", "Node " + node,
                      "BBSDir " + dir_.file(drop(c.node) + "/")})) &&
         write(drop(c.node) + "/DOOR32.SYS", door32_sys(c));
}

harness::Options HostGame::options(const Caller& c) const {
  harness::Options o({dir_.file("door/TAVR.EXE"), "/N:" + std::to_string(c.node)},
                     dir_.file(drop(c.node) + "/"));
  // Pins the door's clock to the start that today() in bench/many_nodes.cpp computes the expected
  // ledger day from.
  o.env = {fixed_start_env()};
  return o;
}

RemoteVisit remote_visit(const HostGame& game, const Caller& caller, int timeout_ms) {
  RemoteVisit visit;
  auto start = std::chrono::steady_clock::now();
  harness::Piped door(game.options(caller));
  Script script(door, visit, timeout_ms);
  bool played = door.started() && play(script, visit);
  visit.active_ms = ms_since(start);
  // Waited for even when the script failed, so a stuck door can take this timeout on top of the
  // script's. Output is copied afterwards to include what was sent up to the exit.
  int code = door.wait_exit(timeout_ms);
  visit.wall_ms = ms_since(start);
  visit.output = door.raw();
  // An exit code is reported only for a visit played to its end; otherwise the script's own reason
  // stands.
  if (played && code != 0) script.fail("exit code " + std::to_string(code));
  visit.ok = played && code == 0;
  if (!visit.ok && !door.err().empty()) visit.why += "; stderr: " + door.err();
  return visit;
}

}  // namespace bench
