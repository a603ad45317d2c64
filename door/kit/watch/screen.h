// A model of the caller's 80x25 screen, fed with the bytes the door sends:
// what a watching sysop is shown, and what a chat draws back afterwards.
//
// It reads what the kit's encoders and the game send: ANSI cursor, erase and
// colour codes, AVATAR codes (when `avatar`), code page 437 text or, when
// `utf8`, its UTF-8 form; CR, LF, BS, TAB and FF. Text wraps after column 80
// the way a terminal with a pending wrap does, and the screen scrolls at the
// bottom row. Other codes are passed over, and so is the terminal probe's
// byte-order mark (EF BB BF), which the probe wipes again where it shows.
// Pure code: no line, no clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/kit/codes/terminal_kind.h"

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  struct Cell {
    uint8_t ch = ' ';          // code page 437
    uint8_t attribute = 0x07;  // PC text attribute
    bool operator==(const Cell&) const = default;
  };

  // How the bytes are read: AVATAR codes taken, UTF-8 decoded. May change
  // between feeds (the terminal probe settles UTF-8 mid-visit).
  void set_terminal(bool avatar, bool utf8) {
    avatar_ = avatar;
    utf8_ = utf8;
  }
  // Applies bytes as sent to the caller. A code cut at the end of `bytes`
  // is kept and completed by the next feed.
  void feed(std::string_view bytes);

  const Cell& cell(int row, int column) const { return cells_[row * kColumns + column]; }
  // A row as code page 437 text, trailing blanks removed.
  std::string row_text(int row) const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int attribute() const { return attribute_; }

  // The whole state in bytes (cells, cursor, attribute, a code cut in two),
  // for a watcher that attaches mid-visit; parse() gives it back, or nothing
  // for bytes that are not one.
  std::string serialize() const;
  static std::optional<ScreenModel> parse(std::string_view bytes);

  // The bytes that draw this screen again on a caller's terminal of `kind`
  // (cursor and attribute as they stood). An ASCII terminal gets the rows
  // down to the cursor's as plain lines.
  std::string render(DoorTerminal kind, bool utf8) const;

 private:
  // Each takes one code at data[0] and returns the bytes it used, or 0 when
  // the code is not complete yet.
  size_t take_escape(std::string_view data);
  size_t take_avatar(std::string_view data);
  size_t take_utf8(std::string_view data);
  void control(uint8_t byte);
  void csi(std::string_view params, char final_byte);
  void put(uint8_t ch);
  void line_feed();
  void erase(int from, int to);  // cells from..to-1 of the whole screen
  void move_to(int row, int column);
  // Cells from..to of `row`, after a move there; `shown` the attribute the
  // terminal stands at, updated.
  void render_cells(std::string& out, DoorTerminal kind, bool utf8, int& shown, int row, int from,
                    int to) const;
  std::string render_lines(bool utf8) const;  // for a plain ASCII terminal

  std::array<Cell, kRows * kColumns> cells_{};
  int row_ = 0, column_ = 0;
  int saved_row_ = 0, saved_column_ = 0;
  int attribute_ = 0x07;
  bool wrap_pending_ = false;
  bool avatar_ = false;
  bool utf8_ = false;
  std::string pending_;  // a code cut at the end of the last feed
};
