// What the caller's terminal can show, settled once at the start of a visit.
//
// Remote callers get a short probe (unless the node's CharacterSet fixes the
// character set: then none): the RIPscrip query, then cursor reports
// that tell whether a zero-width no-break space in UTF-8 (EF BB BF) moves the
// cursor. A terminal that shows UTF-8 does not move it; a code page 437
// terminal shows three characters, and so does a board that converts code
// page 437 to UTF-8 itself, so nothing is converted twice.
//
// The host game may leave the cursor anywhere, even at the right margin,
// where three characters would wrap (or wait to wrap) and scroll the screen.
// So the three bytes are drawn three columns left of the margin: the first
// report gives the cursor's place, the second (after ESC [ 999 C ESC [ 3 D)
// the column three left of the margin, the third the place after the three
// bytes. Once the answers are in, those three columns are blanked and the
// cursor goes back where the host game left it (a terminal's own save and
// restore is no help: ESC [ s sets margins on some, ESC 7 is unknown to
// others). No line is taken from the screen.
#include <cstddef>
#include <string>
#include <vector>

#include "door/kit/door.h"
#include "door/kit/init_steps.h"
#include "door/kit/kit_state.h"
#include "door/kit/line/system.h"
#include "platform/clock.h"

namespace {

constexpr int kProbeSeconds = 2;
constexpr const char kProbe[] = "\x1b[!\x1b[6n\x1b[999C\x1b[3D\x1b[6n\xEF\xBB\xBF\x1b[6n";
// Blanks the three columns left of the margin, in the cursor's row.
constexpr const char kBlankProbe[] = "\x1b[999C\x1b[3D   ";
constexpr size_t kReports = 3;  // start, three left of the margin, after
constexpr const char kRipAnswer[] = "RIPSCRIP";
constexpr size_t kRipAnswerSize = 14;  // "RIPSCRIP" and six version digits

struct CursorReport {
  int row, column;
};

struct ProbeAnswer {
  std::vector<CursorReport> reports;
  bool rip = false;
  std::string keys;  // what the caller typed meanwhile
};

// Reads "ESC [ row ; column R" at `at`; the index after it, or `at` when the
// bytes there are not a cursor report.
size_t read_report(const std::string& in, size_t at, CursorReport& report) {
  if (in.compare(at, 2, "\x1b[") != 0) return at;
  size_t i = at + 2;
  int numbers[2] = {0, 0};
  for (int n = 0; n < 2; ++n) {
    size_t digits = i;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9' && i - digits < 5) {
      numbers[n] = numbers[n] * 10 + (in[i++] - '0');
    }
    if (i == digits || i >= in.size() || in[i] != (n == 0 ? ';' : 'R')) return at;
    ++i;
  }
  report = {numbers[0], numbers[1]};
  return i;
}

ProbeAnswer parse_answer(const std::string& in) {
  ProbeAnswer answer;
  size_t i = 0;
  while (i < in.size()) {
    CursorReport report{};
    size_t next = read_report(in, i, report);
    if (next != i) {
      answer.reports.push_back(report);
      i = next;
    } else if (in.compare(i, 8, kRipAnswer) == 0) {
      answer.rip = true;
      i += in.size() - i < kRipAnswerSize ? in.size() - i : kRipAnswerSize;
    } else {
      answer.keys += in[i++];
    }
  }
  return answer;
}

// Reads the terminal's answers until every cursor report came or the time
// is up; a caller who never answers costs about two seconds.
std::string collect_answer() {
  KitState& k = kit();
  std::string in;
  int64_t deadline = platform::clock().monotonic_ms() + kProbeSeconds * kit_line_second_ms();
  while (parse_answer(in).reports.size() < kReports && k.line && !k.line_gone) {
    int64_t left = deadline - platform::clock().monotonic_ms();
    if (left <= 0) break;
    char buffer[128];
    kit_count_wait();
    int n = k.line->receive(buffer, sizeof buffer, static_cast<int>(left));
    if (n < 0) k.line_gone = true;
    if (n <= 0) break;
    in.append(buffer, static_cast<size_t>(n));
    if (in.size() > 1024) break;  // a flood is no answer
  }
  return in;
}

std::string cursor_to(const CursorReport& at) {
  return "\x1b[" + std::to_string(at.row) + ';' + std::to_string(at.column) + 'H';
}

// How many columns the three probe bytes moved the cursor: 0 on a UTF-8
// terminal (1 on one that shows the no-break space as a blank), 3 on a code
// page 437 one; -1 when the answer is cut short.
int probe_width(const ProbeAnswer& answer) {
  if (answer.reports.size() < kReports) return -1;
  const CursorReport& before = answer.reports[1];
  const CursorReport& after = answer.reports[2];
  return after.row == before.row ? after.column - before.column : 3;
}

void settle_flags(const ProbeAnswer& answer) {
  if (answer.rip) door_control.user_rip = true;
  if (answer.reports.empty()) {
    // No place is known to go back to: the start of the row, at least. A
    // terminal the drop file says takes ANSI gets the probe's columns blanked.
    kit_send(std::string(door_control.user_ansi ? kBlankProbe : "") + "\r");
    return;
  }
  door_control.user_ansi = true;  // it answered a cursor report
  const int moved = probe_width(answer);
  if (moved >= 0 && moved < 3) door_control.user_utf8 = true;
  // Blank the three columns the probe drew in (a terminal may put even a
  // zero-width character in a cell of its own), then put the cursor back
  // where it started.
  std::string tidy;
  if (answer.reports.size() >= 2) tidy = cursor_to(answer.reports[1]) + "   ";
  kit_send(tidy + cursor_to(answer.reports[0]));
}

void probe_remote_terminal() {
  kit_send(std::string(kProbe, sizeof kProbe - 1));
  kit_flush();
  ProbeAnswer answer = parse_answer(collect_answer());
  settle_flags(answer);
  KitState& k = kit();
  k.decoder.set_utf8(door_control.user_utf8);
  k.decoder.feed(answer.keys.data(), answer.keys.size(), k.keys, platform::clock().monotonic_ms());
  // A hang-up during the probe ends the visit here, before the game
  // writes anything for it.
  door_service();
  // What the caller typed meanwhile is the next screen's, in order.
  k.probe_keys = k.keys.size();
}

}  // namespace

void door_detect_terminal(int /*flags*/) {
  kit_ensure_init();
  if (door_control.local) {
    door_control.user_ansi = true;  // local play: the locale decided UTF-8 at door_init
    return;
  }
  // The sysop said what the node's callers use (door_init took it): no
  // probe, no wait; the drop file's ANSI, AVATAR and RIP stand.
  if (kit_character_set_fixed()) {
    kit().decoder.set_utf8(door_control.user_utf8);
    door_service();
    return;
  }
  probe_remote_terminal();
}
