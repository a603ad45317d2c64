// One door directory for an end-to-end test: a copy of TAVR.EXE, its
// TAVR.CFG and the host game's files in the same folder, and the visit on a
// pseudo-terminal as node 0 (local play at the sysop's keyboard).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "door/hostlink/info_file.h"
#include "door/hostlink/note_record.h"
#include "tests/harness/terminal.h"

// The dog of INFO.0: player 7, user name "Sam Spaniel", name in colours.
struct Dog {
  int level = 3;
  long bones = 12000;
  int staff = 0;
  int fleas = 12;
  std::string user_name = "Sam Spaniel";
};
std::string info_file(const Dog& dog);

inline constexpr int kWaitMs = 8000;

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // TAVR.CFG: this folder as the host directory, then turns and news.
  void write_settings(int turns = 4, int news = 0);
  void write_info(const Dog& dog) { dir.write_file("INFO.0", info_file(dog)); }

  // Starts "TAVR.EXE /N:0" (or `args`) on a pseudo-terminal.
  harness::Terminal& start(std::vector<std::string> args = {"/N:0"});
  // Sends `keys`, then waits for `bytes` in what the door sends afterwards.
  ::testing::AssertionResult press(const std::string& keys, const std::string& bytes);
  // Waits for `bytes` in the output from the last key on.
  ::testing::AssertionResult see(const std::string& bytes);
  // The output since the last key, escape sequences removed.
  std::string since_key() const;
  // The visit from the title screen into the entrance.
  ::testing::AssertionResult enter();
  // From the bar menu out through the entrance to the end: exit code.
  int leave_bar();

  std::vector<NoteRecord> notes() const;

  harness::TestDir dir;
  std::string exe;
  std::unique_ptr<harness::Terminal> door;
  size_t mark = 0;
};

// Bytes with every ESC [ ... sequence removed.
std::string plain(const std::string& bytes);
size_t count_of(const std::string& text, const std::string& needle);
// Today's day of the month, as the ledger stores it.
int today();
