// A console for tests: keeps the screen as a grid of characters, records
// every byte written and hands out queued key codes.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace platform {

class FakeConsole : public Console {
 public:
  explicit FakeConsole(int rows = 25, int columns = 80);

  // Queues key codes (an extended key as 0 and its scan code) or the bytes
  // of a text as ordinary keys.
  void feed(std::initializer_list<int> codes);
  void feed_text(std::string_view text);

  void clear_screen() override;
  void write(std::string_view text) override;
  // Echo writes the key like write(). Once the queue is empty returns
  // kNoMoreKeys; a caller that keeps reading after that is looping on an
  // ended input, and after 1000 such reads the fake aborts the test run.
  int read_key(bool echo) override;
  // Adds to paused_ms; nothing waits.
  void pause_ms(int ms) override;

  // Row `r` of the screen without trailing blanks.
  std::string row(int r) const;
  // The rows up to the last one that is not blank, each ended by '\n'.
  std::string screen() const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }

  std::string written;  // every byte written since the start, clears included as "\f"
  int paused_ms = 0;    // sum of all pauses
  int clears = 0;       // how often the screen was cleared
  size_t keys_left() const { return keys_.size(); }

 private:
  void put(unsigned char c);
  void line_feed();

  int rows_, columns_;
  std::vector<std::string> grid_;
  int row_ = 0, column_ = 0;
  std::deque<int> keys_;
  int reads_after_end_ = 0;
  bool after_zero_ = false;  // the next key is the scan code of an extended key
};

}  // namespace platform
