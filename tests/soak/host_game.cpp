/*
 * Builds a host game in a directory, plays scripted visits against the door program there, and
 * checks the bytes the door leaves behind. A HostGame has to be set up and the caller added before
 * run_visit, which picks pipes or a pseudo-terminal and starts the door. From then on a Script
 * waits for texts in the output and sends keys, play gives the route through the bar, and both
 * record the result in one Visit. The parsing functions at the end take bytes rather than paths,
 * and they bring notes and news lines to the same form so that the two can be compared.
 */
#include "tests/soak/host_game.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <type_traits>

#include "door/hostlink/award.h"
#include "door/hostlink/info_file.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/share.h"
#include "door/hostlink/stat_table.h"
#include "door/hostlink/turn_record.h"
#include "tests/harness/board_files.h"

namespace soak {

namespace fs = std::filesystem;

// First line of the entry that the constructor puts into the news file; check_news counts it as a
// launch, not as a message.
const char* const kLaunchLine = "`@NEWS FLASH: `!Grumbleby's Bar & Grill is now ONLINE!";
const char* const kNewsSeparator = "                            `@---`$:`@---`$:`@---`$";

namespace {

const std::string kCrLf = "\r\n";
// check_news demands this ending exactly once per message line and cuts it off.
const std::string kNewsEnd = "`0 in `$Grumbleby's BAR & GRILL`!!";
const std::string kFirstHeading =
    std::string("Grumbleby's BAR & GRILL`%: NEWS FLASH!") + NOTE_HEADING_SEPARATOR;
const std::string kLaterHeading = std::string("``") + NOTE_HEADING_SEPARATOR;

std::string lines(const std::vector<std::string>& all) { return harness::crlf_lines(all); }

bool ends_with(const std::string& text, const std::string& end) {
  // The size test comes first because text.size() - end.size() is unsigned and would wrap for a
  // text shorter than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Monotonic, so a change of the wall clock cannot stretch or cut a timeout. 2 s and 5,000,000 ns
// give 2,005,000.
int64_t now_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The day of the month in local time, 1 to 31, so the same number comes back a month later.
int today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mday;
}

std::string lower(std::string text) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF, which bytes above 127 are where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Held alone while a program file is copied and shared while visit_on starts a door, so starts may
// overlap each other but not a copy. Linux refuses to execute a file that is open for writing, and
// a process forked in the middle of a copy can hold that descriptor a moment longer.
std::shared_mutex& program_copy_lock() {
  static std::shared_mutex lock;
  return lock;
}

// With no root given, the game lives in its own dir_. The initializer reads dir_, so dir_ has to
// be declared before root_ in the class.
HostGame::HostGame(int turns_per_day, int news, const std::string& root)
    : root_(root.empty() ? dir_.path() : root) {
  // With an empty root the relative names below would land in the current directory.
  if (root_.empty()) return;
  std::error_code ec;
  bool copied = false;
  if (make_directory("door")) {
    std::unique_lock<std::shared_mutex> copying(program_copy_lock());
    // Without an overwrite option copy_file fails when the target exists, so a root that already
    // holds the program does not come up as ok.
    copied = fs::copy_file(harness::program("TAVR.EXE"), exe(), ec) && !ec;
  }
  // The settings are three lines: host directory, turns per day, news switch. The news file starts
  // with one complete two-line entry, the shape check_news expects.
  ok_ = copied && make_directory("host") &&
        write("door/TAVR.CFG",
              lines({host_dir(), std::to_string(turns_per_day), std::to_string(news)})) &&
        write("host/PWL.NWS", lines({kLaunchLine, kNewsSeparator}));
  // This call overwrites ec, which is why the result of the copy was kept in its own variable.
  fs::permissions(exe(), fs::perms::owner_all, fs::perm_options::add, ec);
  ok_ = ok_ && !ec;
}

bool HostGame::make_directory(const std::string& relative) const {
  std::error_code ec;
  // create_directories returns false for a directory that already exists, so the answer comes from
  // is_directory instead.
  fs::create_directories(root_ + relative, ec);
  return fs::is_directory(root_ + relative, ec);
}

// Read past this machine's page cache: on a directory shared by several
// machines (tests/netshare) a cache kept across opens could show this test
// an older file than the one the other machine's nodes left.
std::string HostGame::read(const std::string& relative) const {
  const int fd = ::open((root_ + relative).c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened reads the same as an empty one.
  if (fd < 0) return "";
  // Offset 0 with length 0 covers the whole file.
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  std::string all;
  char buf[65536];
  // An error ends the loop just as the end of the file does, and the bytes read so far are
  // returned.
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return all;
}

bool HostGame::write(const std::string& relative, const std::string& bytes) const {
  std::ofstream out(root_ + relative, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing before the test flushes the buffer, so a write that fails only at that point still
  // gives false.
  out.close();
  return static_cast<bool>(out);
}

std::string info_file(const Caller& c) {
  std::vector<std::string> all = {std::to_string(c.player),
                                  std::to_string(c.level),
                                  "0",
                                  "`$Dog `7of `@" + c.user_name,
                                  c.user_name,
                                  "0",
                                  std::to_string(c.bones)};
  while (all.size() < 21) all.push_back("0");
  all.push_back(std::to_string(c.fleas));
  return lines(all);
}

// DOOR.SYS in its 52-line form, as a board writes it for a remote caller.
std::string door_sys(const Caller& c) { return harness::door_sys(c.node, c.user_name, "60"); }

// DOOR32.SYS: comm type 0 (local), handle -1, as boards write it for the
// sysop playing on the board's own console.
std::string door32_sys(const Caller& c) {
  return lines({"0", "-1", "0", "Soak BBS", "1", c.user_name, c.user_name, "50", "60", "1",
                std::to_string(c.node)});
}

// The host directory must exist already. Adding the same node again overwrites its files with the
// start values but leaves notes and news alone.
bool HostGame::add(const Caller& c) {
  const std::string node = std::to_string(c.node);
  const std::string drop = "drop" + node;
  return make_directory(drop) && write("host/INFO." + node, info_file(c)) &&
         write("host/PWL" + node + ".CFG", lines({"; node " + node + " of the soak board",
                                                  "Node " + node, "BBSDir " + drop_dir(c.node)})) &&
         write(drop + (c.door32 ? "/DOOR32.SYS" : "/DOOR.SYS"),
               c.door32 ? door32_sys(c) : door_sys(c));
}

harness::Options HostGame::options(const Caller& c, const std::vector<std::string>& wrapper) const {
  // The wrapper's words come first, so the program and its node argument become the wrapper's
  // arguments. With an empty wrapper the program itself is argv[0].
  std::vector<std::string> argv = wrapper;
  argv.push_back(exe());
  argv.push_back("/N:" + std::to_string(c.node));
  return harness::Options(argv, drop_dir(c.node));
}

// ---- The scripted caller ---------------------------------------------------

namespace {

// Door: harness::Piped (the caller on pipes; the script answers the
// terminal probe) or harness::Terminal (a pseudo-terminal whose emulator
// answers it).
template <class Door>
class Script {
 public:
  // Door, visit and plan are held by reference and must outlive the script. The kill time counts
  // from `started`, not from the first output.
  Script(Door& door, Visit& visit, const VisitPlan& plan, int64_t started)
      : door_(door), visit_(visit), plan_(plan), started_(started) {}

  // Waits for the first of `texts` in the output after the last key sent;
  // its index, or -1 (visit_.outcome set) when the door was killed, ended
  // or never showed any of them.
  int wait_any(const std::vector<std::string>& texts) {
    // Each wait gets the full step timeout anew, while the kill time below is fixed for the whole
    // visit.
    const int64_t deadline = now_us() + int64_t{plan_.step_timeout_ms} * 1000;
    for (;;) {
      answer_probe();
      if (const int seen = shown(texts); seen >= 0) return seen;
      int64_t until = deadline;
      if (plan_.kill_after_us >= 0) until = std::min(until, started_ + plan_.kill_after_us);
      const int64_t left = until - now_us();
      if (left <= 0) {
        // Either limit may have ended the wait. If the kill time has passed it wins, so a planned
        // kill is not reported as a missing text.
        if (plan_.kill_after_us >= 0 && now_us() >= started_ + plan_.kill_after_us) {
          kill();
        } else {
          fail("never saw \"" + texts[0] + "\"");
        }
        return -1;
      }
      // Rounded up so that the last 400 us wait 1 ms instead of spinning on 0, and capped at 50 ms
      // so that the probe and both limits are looked at again soon.
      if (!door_.pump(static_cast<int>(std::min<int64_t>(left / 1000 + 1, 50)))) {
        // The last output may have arrived together with the close, so it is searched once more
        // before the visit fails.
        if (const int seen = shown(texts); seen >= 0) return seen;
        fail("line closed before \"" + texts[0] + "\"");
        return -1;
      }
    }
  }
  // The index of the first of `texts` shown since the last key, or -1.
  int shown(const std::vector<std::string>& texts) const {
    // The order of the list decides, not the order on the screen: if two texts are there, the one
    // listed first is returned.
    for (size_t i = 0; i < texts.size(); ++i) {
      if (door_.raw().find(texts[i], mark_) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }
  bool wait(const std::string& text) { return wait_any({text}) == 0; }
  bool press(const std::string& keys) {
    // Texts such as "rder your food" appear again after each choice. Moving the mark before the
    // key goes out keeps the next wait from matching the old menu.
    mark_ = door_.raw().size();
    if (door_.send(keys)) return true;
    fail("line closed before the key " + keys);
    return false;
  }
  bool press_then(const std::string& keys, const std::string& text) {
    return press(keys) && wait(text);
  }
  // Answers a "PAW A KEY!" pause.
  bool pause() { return wait("PAW A KEY!") && press(" "); }

  // To the end: the closing screen and exit code 0.
  bool closing() {
    if (!wait("Now returning to: ")) return false;
    // Taken at the closing screen, so the time the process needs to exit is not part of it.
    visit_.active_ms = static_cast<double>(now_us() - started_) / 1000.0;
    const int64_t left_ms = plan_.kill_after_us >= 0
                                ? (started_ + plan_.kill_after_us - now_us()) / 1000
                                : plan_.step_timeout_ms;
    // The kill time may have passed already; the negative rest is raised to 0.
    visit_.exit_code = door_.wait_exit(static_cast<int>(std::max<int64_t>(left_ms, 0)));
    // Without a kill plan, a door still running falls through to the exit code test and counts as
    // failed.
    if (visit_.exit_code == harness::kStillRunning && plan_.kill_after_us >= 0) {
      kill();
      return false;
    }
    if (visit_.exit_code != 0) {
      fail("exit code " + std::to_string(visit_.exit_code));
      return false;
    }
    return true;
  }

  void fail(const std::string& why) {
    // A killed door also closes its line, and that must not turn the planned outcome into a
    // failure.
    if (visit_.outcome == Outcome::killed) return;
    visit_.outcome = Outcome::failed;
    visit_.why = why;
  }

 private:
  // The kit asks where the cursor is at the start, three columns left of
  // the margin, and after a zero-width character there: a code page 437
  // terminal has moved three columns.
  void answer_probe() {
    if (!std::is_same_v<Door, harness::Piped>) return;
    // Searches the output from its beginning, not from the mark, and answers once per visit.
    if (probe_answered_ || door_.raw().find("\x1b[6n") == std::string::npos) return;
    probe_answered_ = true;
    // All three reports go out at the first question. Column 77 before the character and 80 after
    // it make the three columns.
    door_.send("\x1b[1;1R\x1b[1;77R\x1b[1;80R");
  }
  void kill() {
    door_.signal(SIGKILL);
    visit_.exit_code = door_.wait_exit(5000);
    visit_.outcome = Outcome::killed;
  }

  Door& door_;
  Visit& visit_;
  const VisitPlan& plan_;
  int64_t started_;
  size_t mark_ = 0;
  bool probe_answered_ = false;
};

// A step that fails returns at once and leaves the outcome to the script. Awards are counted only
// when the menu is back, so a visit killed just before that may have left one award more than it
// counts.
template <class Door>
void play(Script<Door>& s, Visit& visit) {
  if (!s.pause()) return;  // the title screen
  const int entrance = s.wait_any({"eturn to Streets", "Maximum turns for today!"});
  if (entrance < 0) return;
  if (entrance == 1) {
    if (s.pause() && s.closing()) visit.outcome = Outcome::turns_used;
    return;
  }
  if (!s.press_then("g", "rder your food")) return;
  // The talk always ends in one award (bones found, or fleas gained or lost).
  if (!s.press("t") || !s.pause() || !s.wait("rder your food")) return;
  ++visit.awards;
  // Meal A at level 1 costs 250 bones: served (or spoiled), one award.
  if (!s.press_then("o", "BONES IN PAW: ") || !s.press("a") || !s.pause() ||
      !s.wait("rder your food")) {
    return;
  }
  ++visit.awards;
  if (!s.press_then("q", "eturn to Streets") || !s.press("r") || !s.closing()) return;
  // Reached only after the closing screen and exit code 0.
  visit.outcome = Outcome::full;
}

std::string error_output(const harness::Piped& door) { return door.err(); }
std::string error_output(const harness::Terminal&) { return ""; }

template <class Door>
Visit visit_on(const HostGame& game, const Caller& caller, const VisitPlan& plan) {
  Visit visit;
  // Taken before the lock, so waiting for a copy to finish counts towards wall_ms and the kill
  // time.
  const int64_t started = now_us();
  visit.started_us = started;
  // A pointer, so that the door can be built inside the locked block and live on after it.
  std::unique_ptr<Door> started_door;
  {
    std::shared_lock<std::shared_mutex> starting(program_copy_lock());
    started_door = std::make_unique<Door>(game.options(caller, plan.wrapper));
  }
  Door& door = *started_door;
  if (!door.started()) {
    visit.why = "not started";
    return visit;
  }
  Script<Door> script(door, visit, plan, started);
  play(script, visit);
  // After a failed step the door may still be waiting for a key; it is ended here so that no
  // process outlives the visit.
  if (visit.outcome == Outcome::failed && !door.exited()) {
    door.signal(SIGKILL);
    door.wait_exit(5000);
  }
  visit.wall_ms = static_cast<double>(now_us() - started) / 1000.0;
  visit.note_message = door.raw().find("Can't open file: ") != std::string::npos;
  visit.output = door.raw();
  if (visit.outcome == Outcome::failed && !error_output(door).empty()) {
    visit.why += "; stderr: " + error_output(door);
  }
  return visit;
}

}  // namespace

Visit run_visit(const HostGame& game, const Caller& caller, const VisitPlan& plan) {
  return caller.pty ? visit_on<harness::Terminal>(game, caller, plan)
                    : visit_on<harness::Piped>(game, caller, plan);
}

// ---- Checks -----------------------------------------------------------------

VisitPair play_beside(const std::string& other_exe, const VisitPlan& other) {
  HostGame native_game(4, 1), other_game(4, 1);
  Caller caller;
  caller.node = 2;
  caller.user_name = "Wire Caller";
  VisitPair out;
  std::error_code ec;
  // Two separate roots keep the doors from sharing notes or turns. The constructor has already put
  // this build's program in place, hence the overwrite.
  if (!native_game.ok() || !other_game.ok() || !native_game.add(caller) ||
      !other_game.add(caller) ||
      !fs::copy_file(other_exe, other_game.exe(), fs::copy_options::overwrite_existing, ec)) {
    out.native.why = out.other.why = "cannot set up the host games";
    return out;
  }
  // An emulator takes a moment to start a program, Wine longer the first
  // time in a prefix: a start that only shows the door's usage gets that
  // out of the way. Then the other door starts just after a second begins
  // and this build's door half a second later, so both seed in that second
  // unless the emulator needs most of a second.
  std::vector<std::string> usage = other.wrapper;
  usage.push_back(other_game.exe());
  harness::run_piped(harness::Options(usage, other_game.root()), "", other.step_timeout_ms);
  using namespace std::chrono;
  // Cuts to the whole second and adds one: at 12.7 s this is 13, so the starts fall at 13.02 and
  // 13.5.
  const auto second = time_point_cast<seconds>(system_clock::now()) + seconds(1);
  std::this_thread::sleep_until(second + milliseconds(20));
  std::thread other_visit([&] { out.other = run_visit(other_game, caller, other); });
  std::this_thread::sleep_until(second + milliseconds(500));
  out.native = run_visit(native_game, caller);
  // The thread writes to out.other by reference, so it must have ended before out is returned.
  other_visit.join();
  return out;
}

bool parse_ledger(const std::string& bytes, std::vector<LedgerRecord>& out, std::string& why) {
  out.clear();
  // An empty ledger passes with no records; 82 bytes give two.
  if (bytes.size() % TURN_RECORD_SIZE != 0) {
    why = "ledger of " + std::to_string(bytes.size()) + " bytes, no multiple of 41";
    return false;
  }
  for (size_t at = 0; at < bytes.size(); at += TURN_RECORD_SIZE) {
    const TurnRecord r =
        decode_turn_record(reinterpret_cast<const unsigned char*>(bytes.data() + at));
    out.push_back({r.name, r.day, r.turns});
  }
  return true;
}

// Appends to texts without clearing it, and `why` must come in empty, since any text in it counts
// as a fault after the first note. On failure texts keeps the notes before the bad one.
bool check_notes(const std::string& bytes, std::vector<std::string>& texts, std::string& why) {
  if (bytes.size() % NOTE_RECORD_SIZE != 0) {
    why = "note file of " + std::to_string(bytes.size()) + " bytes, no multiple of 715";
    return false;
  }
  for (size_t at = 0; at < bytes.size(); at += NOTE_RECORD_SIZE) {
    const NoteRecord r =
        decode_note_record(reinterpret_cast<const unsigned char*>(bytes.data() + at));
    const std::string where = "note " + std::to_string(at / NOTE_RECORD_SIZE + 1) + ": ";
    const auto change = decode_stat_code(note_field_text(r.change_code));
    const auto bones = decode_stat_code(note_field_text(r.bones_code));
    const std::string heading = note_field_text(r.heading);
    const std::string text = note_field_text(r.text);
    // The first test that fails names the fault. `bones` is checked for a value before its kind is
    // read.
    if (r.first_word != 0)
      why = where + "first word " + std::to_string(r.first_word);
    else if (!change)
      why = where + "change code " + note_field_text(r.change_code);
    else if (!bones || bones->kind != 2)
      why = where + "bones code " + note_field_text(r.bones_code);
    else if (note_field_text(r.extra_code) != "0")
      why = where + "extra code";
    else if (heading != kFirstHeading && heading != kLaterHeading)
      why = where + "heading " + heading;
    else if (text.rfind("`9", 0) != 0 || !ends_with(text, "!  `n"))
      why = where + "text " + text;
    if (!why.empty()) return false;
    // Cuts the five characters of "!  `n" and keeps the leading "`9", the form in which check_news
    // returns its messages.
    texts.push_back(text.substr(0, text.size() - 5));
  }
  return true;
}

// Resets launches but appends to messages, and like check_notes needs `why` empty on entry.
bool check_news(const std::string& all_bytes, std::vector<std::string>& messages, int& launches,
                std::string& why) {
  launches = 0;
  // A DOS program may end the text with a Ctrl-Z.
  const std::string bytes = !all_bytes.empty() && all_bytes.back() == '\x1a'
                                ? all_bytes.substr(0, all_bytes.size() - 1)
                                : all_bytes;
  if (!bytes.empty() && !ends_with(bytes, kCrLf)) {
    why = "news file does not end with CR LF";
    return false;
  }
  std::vector<std::string> all;
  for (size_t at = 0; at < bytes.size();) {
    // The ending tested above guarantees a hit here, so `end` is a valid position and the loop
    // stops exactly at the end of the text.
    const size_t end = bytes.find(kCrLf, at);
    all.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string& line = all[i];
    const std::string where = "news line " + std::to_string(i + 1) + ": ";
    // Lines are split at CR LF pairs only, so a lone CR, LF or Ctrl-Z is still inside the line and
    // shows here.
    const bool bad_char = line.find_first_of("\r\n\x1a") != std::string::npos;
    if (i % 2 == 1) {
      if (line != kNewsSeparator) why = where + "not the separator: " + line;
    } else if (line == kLaunchLine) {
      ++launches;
    } else if (bad_char || line.rfind("`!`9", 0) != 0 || !ends_with(line, kNewsEnd) ||
               line.find(kNewsEnd) != line.size() - kNewsEnd.size() ||
               line.find("`!`9", 1) != std::string::npos) {
      // A second start or end marker within the line also leads here: two entries that ran
      // together are not taken for one message.
      why = where + "not a news line: " + line;
    } else {
      // Drops the leading "`!" and the fixed ending, so "`!`9Sam ate" before that ending becomes
      // "`9Sam ate".
      messages.push_back(line.substr(2, line.size() - 2 - kNewsEnd.size()));
    }
    if (!why.empty()) return false;
  }
  if (all.size() % 2 != 0) {
    why = "news entry cut after its first line";
    return false;
  }
  return true;
}

}  // namespace soak
