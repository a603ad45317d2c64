/*
 * Plays the terminal in memory. write() logs the raw bytes in `written` and passes them one by one
 * to put(), which moves the cursor over grid_ and scrolls it through line_feed(). Keys wait in a
 * queue that read_key() empties; an echoed key goes back through write(), so it lands in both the
 * log and the grid.
 */
#include "platform/console/fake_console.h"

#include <cstdlib>

namespace platform {

FakeConsole::FakeConsole(int rows, int columns)
    : rows_(rows), columns_(columns), grid_(rows, std::string(columns, ' ')) {}

void FakeConsole::feed(std::initializer_list<int> codes) { keys_.insert(keys_.end(), codes); }

void FakeConsole::feed_text(std::string_view text) {
  for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
}

void FakeConsole::clear_screen() {
  for (std::string& r : grid_) r.assign(columns_, ' ');
  row_ = column_ = 0;
  written += '\f';
  ++clears;
}

void FakeConsole::line_feed() {
  if (row_ < rows_ - 1) {
    ++row_;
    return;
  }
  grid_.erase(grid_.begin());
  grid_.emplace_back(columns_, ' ');
}

void FakeConsole::put(unsigned char c) {
  switch (c) {
    case '\r':
      column_ = 0;
      return;
    case '\n':
      line_feed();
      return;
    case '\b':
      if (column_ > 0) --column_;
      return;
    case '\t':
      // From column 5 this writes three blanks; a wrap at the right edge also ends it, since the
      // column is then 0.
      do put(' ');
      while (column_ % 8 != 0);
      return;
    default:
      break;
  }
  if (c < 32 || c == 127) return;
  grid_[row_][column_] = static_cast<char>(c);
  if (++column_ == columns_) {
    column_ = 0;
    line_feed();
  }
}

void FakeConsole::write(std::string_view text) {
  written.append(text);
  for (char c : text) put(static_cast<unsigned char>(c));
}

int FakeConsole::read_key(bool echo) {
  if (keys_.empty()) {
    if (++reads_after_end_ > 1000) std::abort();
    return kNoMoreKeys;
  }
  int c = keys_.front();
  keys_.pop_front();
  // The 0 of an extended key and the scan code after it are not echoed.
  bool scan_code = after_zero_;
  // A 0 right after a 0 is itself a scan code, so the key that follows it is ordinary again.
  after_zero_ = c == 0 && !scan_code;
  if (echo && c != 0 && !scan_code) write(std::string(1, static_cast<char>(c)));
  return c;
}

void FakeConsole::pause_ms(int ms) { paused_ms += ms; }

std::string FakeConsole::row(int r) const {
  std::string s = grid_[r];
  // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string FakeConsole::screen() const {
  int last = rows_ - 1;
  while (last >= 0 && row(last).empty()) --last;
  std::string s;
  for (int r = 0; r <= last; ++r) s += row(r) + '\n';
  return s;
}

}  // namespace platform
