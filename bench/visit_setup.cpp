/*
 * Builds a throwaway door directory, plays a scripted caller through the door program on pipes and
 * returns what the run cost. run_visit drives it: prepare writes the files, the program starts on
 * node 0 with the fixed clock in its environment, play answers its prompts, and the figures are
 * taken once it has exited. The output gathered by harness::Piped links the steps, since prompts
 * are searched for in it and key marks are offsets into it. A failed step or a nonzero exit code
 * leaves ok false with the reason in failure.
 */
#include "bench/visit_setup.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/file.h"
#include "tests/harness/terminal.h"

namespace bench {

std::string fixed_start_env() { return "TAVR_BENCH_WALL_SECONDS=" + std::to_string(kStartSeconds); }

namespace {

// The sample caller: player 7, level 3 (meals 750 to 3,750), fleas 12.
std::string info_file(long bones) {
  // The nullptr holds the place of the seventh line, where the loop below puts the visit's bones.
  const char* lines[] = {"7",           "3", "0",     "`$Biscuit `7the `@Bold",
                         "Sam Spaniel", "0", nullptr, "25",
                         "110",         "8", "6",     "5",
                         "3",           "0", "2",     "1",
                         "0",           "0", "0",     "0",
                         "0",           "12"};
  std::string out;
  for (const char* line : lines) out += (line ? line : std::to_string(bones)) + "\r\n";
  return out;
}

// Gives an empty string if the sample cannot be opened; prepare then writes no MEAL.DAT and
// carries on.
std::string sample_meals() {
  std::ifstream in(TAVR_SOURCE_DIR "/sample/MEAL.DAT", std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool prepare(const harness::TestDir& dir, const std::string& exe, const Visit& visit,
             std::string* program) {
  *program = dir.install(exe, "TAVR.EXE");
  std::string meals = sample_meals();
  const std::string news = visit.news ? "1" : "0";
  // The order matters: pawlands must exist before INFO.0 goes into it, and the visit's own prepare
  // runs last so that it finds the standard layout in place. An empty TAVR.DAT is made only for a
  // held ledger, because run_visit opens it as an existing file to lock it.
  return !program->empty() && dir.make_directory("pawlands") &&
         dir.write_file("TAVR.CFG", dir.file("pawlands/") + "\r\n4\r\n" + news + "\r\n") &&
         dir.write_file("pawlands/INFO.0", info_file(visit.bones)) &&
         (meals.empty() || dir.write_file("MEAL.DAT", meals)) &&
         (visit.hold_ledger_ms == 0 || dir.write_file("TAVR.DAT", "")) &&
         (!visit.prepare || visit.prepare(dir));
}

// strace's record of the door's calls, one per line ("123 read(0, ..."),
// beside the lines of signals and exits ("--- SIG...", "+++ exited ...").
void count_calls(const std::string& trace, Figures& f) {
  std::map<std::string, long> by_name;
  long total = 0;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    // Skips the process number: in "123 read(0, ..." the name starts at 4 and the parenthesis is
    // at 8, giving "read".
    size_t at = line.find(' ');
    if (at == std::string::npos) continue;
    at = line.find_first_not_of(' ', at);
    // A call interrupted by another process takes two lines; the "<... resumed>" one is passed
    // over, so the call counts once.
    if (at == std::string::npos || line[at] == '-' || line[at] == '+' || line[at] == '<') continue;
    const size_t paren = line.find('(', at);
    if (paren == std::string::npos) continue;
    ++total;
    ++by_name[line.substr(at, paren - at)];
  }
  // Count comes first in the pair, so the reverse sort puts the most frequent calls in front.
  std::vector<std::pair<long, std::string>> most;
  for (const auto& [name, count] : by_name) most.push_back({count, name});
  std::sort(most.rbegin(), most.rend());
  f.system_calls = total;
  for (size_t i = 0; i < most.size() && i < 8; ++i) {
    f.calls_by_name += (i ? ", " : "") + most[i].second + " " + std::to_string(most[i].first);
  }
}

// Reads until the program has been quiet for a moment: the scene is drawn
// and it waits for its key.
void settle(harness::Piped& p) {
  // The limit of 100 rounds keeps a program that never stops writing from holding the bench here.
  for (int i = 0; i < 100; ++i) {
    size_t before = p.raw().size();
    p.pump(30);
    if (p.raw().size() == before) return;
  }
}

bool play(harness::Piped& p, const Visit& visit, std::string* failure,
          std::vector<size_t>* key_marks) {
  size_t from = 0;
  for (size_t i = 0; i < visit.steps.size(); ++i) {
    const Step& step = visit.steps[i];
    if (!p.wait_for_bytes(step.wait_for, visit.step_timeout_ms, from)) {
      *failure = "step " + std::to_string(i + 1) + ": no \"" + step.wait_for + "\"";
      return false;
    }
    // The next search starts one byte past the start of this match, so a prompt that comes up
    // repeatedly, such as "PAW A KEY!", must be sent anew to count.
    from = p.raw().find(step.wait_for, from) + 1;
    settle(p);
    // Taken after settling and before the key goes out, so the mark takes in the scene the key
    // answers.
    key_marks->push_back(p.raw().size());
    if (!p.send(step.key)) {
      *failure = "step " + std::to_string(i + 1) + ": the program has gone";
      return false;
    }
  }
  return true;
}

}  // namespace

Figures run_visit(const std::string& exe, const Visit& visit) {
  Figures f;
  harness::TestDir dir;
  std::string program;
  if (!prepare(dir, exe, visit, &program)) {
    f.failure = "cannot set up " + dir.path();
    return f;
  }
  // Started after the set-up, so writing the files is not part of the wall time.
  auto start = std::chrono::steady_clock::now();
  // Locked before the door starts, as another node would hold it, so the
  // door's first look already finds it held.
  platform::Status status;
  platform::File held;
  if (visit.hold_ledger_ms > 0) {
    held = platform::File::open_locked(dir.file("TAVR.DAT"), platform::Access::existing, false,
                                       &status);
  }
  harness::Options options({program, "/N:0"}, dir.path());
  options.env = {fixed_start_env()};
  const std::string trace = dir.file("strace.out");
  if (visit.trace) {
    // strace goes in front of the door's own command line; with -f and -o it begins each line with
    // the process number that count_calls skips.
    options.argv.insert(options.argv.begin(), {"/usr/bin/strace", "-f", "-qq", "-o", trace});
  }
  harness::Piped p(options);
  double first_output = -1;
  auto seconds_since_start = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Output is still read while the lock is held, so a first byte sent during the wait gets its
  // time, to within a pump of about 100 ms.
  if (held.is_open()) {
    auto until = start + std::chrono::milliseconds(visit.hold_ledger_ms);
    while (std::chrono::steady_clock::now() < until) {
      p.pump(100);
      if (first_output < 0 && !p.raw().empty()) first_output = seconds_since_start();
    }
    held.close();
  }
  // Passed over if the first byte came during the hold. With no output at all, first_output stays
  // -1.
  for (int waited = 0; first_output < 0 && waited < visit.step_timeout_ms; waited += 10) {
    if (!p.raw().empty()) {
      first_output = seconds_since_start();
    } else if (!p.pump(10)) {
      break;
    }
  }
  f.ok = play(p, visit, &f.failure, &f.key_marks);
  // The exit is awaited even after a failed step, since CPU and peak memory are the kernel's
  // account of the ended child and the trace is read below.
  int code = p.wait_exit(visit.step_timeout_ms);
  f.wall_s = seconds_since_start();
  f.first_output_s = first_output;
  if (dir.exists("TAVR.DAT")) f.ledger_bytes = static_cast<long>(dir.read_file("TAVR.DAT").size());
  if (f.ok && code != 0) {
    f.ok = false;
    f.failure = "exit code " + std::to_string(code);
  }
  f.cpu_ms = p.usage().cpu_ms;
  f.peak_mb = p.usage().max_rss_kb / 1024.0;
  f.bytes_out = p.raw().size();
  f.output = p.raw();
  if (visit.trace) count_calls(dir.read_file("strace.out"), f);
  return f;
}

}  // namespace bench
