/*
 * Runs one visit of the door program on a pseudo-terminal and reads back what it leaves in its
 * directory. SetUp installs the program, and start must run before any call that presses keys or
 * reads the screen, because it creates the terminal they use. Those calls share mark, an offset
 * into the raw output: press moves it to the current end before sending, so later searches find
 * only what came after the last key.
 */
#include "tests/e2e/door.h"

#include <ctime>

#include "door/hostlink/note_record.h"

std::string info_file(const Dog& dog) {
  std::string info = "7\r\n" + std::to_string(dog.level) + "\r\n" + std::to_string(dog.staff) +
                     "\r\n`$Biscuit `7the `@Bold\r\n" + dog.user_name + "\r\n0\r\n" +
                     std::to_string(dog.bones) + "\r\n";
  for (int line = 8; line <= 21; ++line) info += "0\r\n";
  return info + std::to_string(dog.fleas) + "\r\n";
}

void DoorTest::SetUp() {
  ASSERT_FALSE(dir.path().empty());
  exe = dir.install(harness::program("TAVR.EXE"));
  ASSERT_FALSE(exe.empty());
}

void DoorTest::write_settings(int turns, int news) {
  dir.write_file("TAVR.CFG", dir.path() + "\r\n" + std::to_string(turns) + "\r\n" +
                                 std::to_string(news) + "\r\n");
}

harness::Terminal& DoorTest::start(std::vector<std::string> args) {
  args.insert(args.begin(), exe);
  door = std::make_unique<harness::Terminal>(harness::Options(args, dir.path()));
  // A fresh terminal's output begins at offset 0; a mark left from an earlier start could lie
  // beyond it.
  mark = 0;
  return *door;
}

::testing::AssertionResult DoorTest::press(const std::string& keys, const std::string& bytes) {
  mark = door->raw().size();
  if (!door->send(keys)) return ::testing::AssertionFailure() << "line closed";
  return see(bytes);
}

::testing::AssertionResult DoorTest::see(const std::string& bytes) {
  if (door->wait_for_bytes(bytes, kWaitMs, mark)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "never saw \"" << bytes << "\"; screen:\n"
                                       << door->screen_text();
}

std::string DoorTest::since_key() const { return plain(door->raw().substr(mark)); }

::testing::AssertionResult DoorTest::enter() {
  if (auto seen = see("PAW A KEY!"); !seen) return seen;
  return press(" ", "eturn to Streets");
}

int DoorTest::leave_bar() {
  // A screen that never comes yields kStillRunning in place of an exit code.
  if (!press("q", "eturn to Streets")) return harness::kStillRunning;
  if (!press("r", "Now returning to: ")) return harness::kStillRunning;
  return door->wait_exit(kWaitMs);
}

std::vector<NoteRecord> DoorTest::notes() const {
  const std::string bytes = dir.read_file("NOTE.7");
  std::vector<NoteRecord> all;
  // A tail shorter than one record is left out of the result.
  for (size_t at = 0; at + NOTE_RECORD_SIZE <= bytes.size(); at += NOTE_RECORD_SIZE) {
    all.push_back(decode_note_record(reinterpret_cast<const unsigned char*>(bytes.data() + at)));
  }
  return all;
}

std::string plain(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
      // end sits on the final byte and the loop's increment steps past it: in ESC [ 0 m A, i
      // becomes 3 and A is read next. A sequence cut off by the end of the text is dropped whole.
      i = end;
      continue;
    }
    out.push_back(bytes[i]);
  }
  return out;
}

size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  // Moving on by one byte counts overlapping matches too: "aa" occurs twice in "aaa".
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

int today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mday;
}
