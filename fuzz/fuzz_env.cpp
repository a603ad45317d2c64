/*
 * Keeps the process-wide state a target runs on: the scratch directory, the clock, the kit session
 * and the global visit. A target calls reset_door or start_kit first, then writes its input with
 * write_file and runs the reader on it. The scratch directory is made on the first call that needs
 * its path and stays for later runs, so files remain until a target replaces or removes them.
 * Checks that do not hold end up in fail.
 */
#include "fuzz/fuzz_env.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/kit/test_seams.h"
#include "door/session/startup.h"
#include "tests/temp_dir.h"

namespace fuzz {
namespace {

StillClock still_clock;

void remove_scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_dir(), ignored);
}

// A memory file system when there is one: the readers open, lock and (the
// utility) sync their files on every run, which a disk makes slow.
std::filesystem::path scratch_parent() {
  if (const char* dir = std::getenv("TAVR_FUZZ_TMP")) return dir;
  std::error_code ignored;
  if (std::filesystem::is_directory("/dev/shm", ignored)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

std::string make_scratch() {
  for (const char* name : {"RA", "QUICK", "PCB", "BBS", "TASK"}) unsetenv(name);
  const std::filesystem::path dir = test_support::make_temp_dir("tavr-fuzz", scratch_parent());
  if (dir.empty()) {
    std::perror("scratch directory");
    std::abort();
  }
  // By exit the static in scratch_dir is set, so remove_scratch gets the finished path from it.
  std::atexit(remove_scratch);
  return dir.string() + "/";
}

FailHandler fail_handler = nullptr;

}  // namespace

void set_fail_handler(FailHandler handler) { fail_handler = handler; }

void fail(const char* what, const char* file, int line) {
  // An installed handler that returns lets the target carry on past the failed check; the trap
  // below does not.
  if (fail_handler) return fail_handler(what, file, line);
  std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
  __builtin_trap();
}

const std::string& scratch_dir() {
  // Never destroyed: the exit handler that removes the directory runs after
  // the destructors of statics made before it was registered.
  static const std::string* dir = new std::string(make_scratch());
  return *dir;
}

// Directories within the name must exist already; the stream closes on return, so a reader then
// sees all the bytes.
std::string write_file(const std::string& name, std::string_view bytes) {
  const std::string path = scratch_dir() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> dos_text_lines(std::string_view bytes, size_t width) {
  std::string chars;
  for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    chars += bytes[i];
  }
  std::vector<std::string> lines;
  for (size_t i = 0; i < chars.size();) {
    size_t end = chars.find('\n', i);
    // The line end counts towards width: with width 3, "abcde\nf" gives "abc" and "f", and "abc\n"
    // gives "abc" without its '\n'.
    end = end == std::string::npos ? chars.size() : end + 1;
    lines.push_back(chars.substr(i, std::min(end - i, width)));
    i = end;
  }
  return lines;
}

void remove_file(const std::string& name) { std::remove((scratch_dir() + name).c_str()); }

void reset_door() {
  still_clock.now_ms = 0;
  platform::set_clock(&still_clock);
  door_reset_for_tests();
  door_use_line(nullptr);
  door_set_exit_hook([](int code) { throw KitExit{code}; });
  visit = Visit{};
  visit.program_directory = scratch_dir();
  visit.host_directory = scratch_dir();
  visit.ledger_path = scratch_dir() + "TAVR.DAT";
}

void start_kit(FakeLine& line, uint8_t terminal) {
  reset_door();
  // Comes after reset_door, which detaches the line.
  door_use_line(&line);
  door_control.force_local = true;
  door_control.disable_flags |= DIS_DROPFILE;
  std::strcpy(door_control.user_name, "Rex");
  std::strcpy(door_control.program_name, TAVR_TITLE);
  door_init();
  door_control.user_ansi = (terminal & 3) == 1;
  door_control.user_avatar = (terminal & 3) == 2;
  door_control.user_rip = (terminal & 3) == 3;
  door_control.user_utf8 = (terminal & 4) != 0;
  door_control.inactivity_timeout = 0;
  door_sleep(0);  // sends what door_init composed
  // Leaves in sent only what the target itself prints.
  line.sent.clear();
}

}  // namespace fuzz
