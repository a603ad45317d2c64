/*
 * Keeps a model of the caller's text screen by interpreting the bytes sent to the terminal, so
 * that the picture can be handed to a watcher or drawn again. Incoming data is split into escape
 * codes, AVATAR codes, UTF-8 characters, control bytes and plain characters, which change the
 * cells, cursor and attribute. A code cut off at the end of one call waits in pending_ for the
 * next. The whole state can be carried as bytes and read back, or turned into output that rebuilds
 * the picture on a terminal.
 */
#include "door/kit/watch/screen.h"

#include <algorithm>

#include "door/kit/codes/ansi_codes.h"
#include "door/kit/codes/encode.h"

namespace {

constexpr char kEsc = '\x1b';
// The terminal probe's UTF-8 byte-order mark: nothing on a UTF-8 terminal,
// and wiped by the probe itself on a code page 437 one.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kMagic[] = "SCR1";
constexpr size_t kHeader = 4 + 8;  // magic, then the fields of serialize()

int clamp(int v, int low, int high) { return std::max(low, std::min(v, high)); }

std::string position_ansi(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// Row and column travel as raw bytes counted from 1: row 4, column 9 gives 0x16 0x08 0x05 0x0A.
std::string position_avatar(int row, int column) {
  return {'\x16', '\x08', static_cast<char>(row + 1), static_cast<char>(column + 1)};
}

}  // namespace

void ScreenModel::feed(std::string_view bytes) {
  std::string joined;
  bytes = take_pending(pending_, bytes, joined);
  size_t i = 0;
  while (i < bytes.size()) {
    std::string_view rest = bytes.substr(i);
    const uint8_t b = static_cast<uint8_t>(rest[0]);
    size_t used = 1;
    if (rest.starts_with(kByteOrderMark)) {
      used = kByteOrderMark.size();
    } else if (rest.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(rest)) {
      // A lone EF or EF BB at the end of the data could still become the mark, so it is held until
      // more bytes arrive.
      used = 0;
    } else if (b == kEsc) {
      used = take_escape(rest);
    } else if (avatar_ && (b == 0x16 || b == 0x19)) {
      used = take_avatar(rest);
    } else if (utf8_ && b >= 0x80) {
      used = take_utf8(rest);
    } else if (b < 0x20) {
      control(b);
    } else {
      put(b);
    }
    // Zero means the code is incomplete: everything from its first byte on is kept, and the next
    // call reads it again from the start.
    if (used == 0) {
      pending_ = std::string(rest);
      return;
    }
    i += used;
  }
}

size_t ScreenModel::take_escape(std::string_view data) {
  const EscapeCode code = read_escape(data);
  if (code.final_byte) csi(code.params, code.final_byte);
  return code.length;
}

size_t ScreenModel::take_avatar(std::string_view data) {
  if (data[0] == 0x19) {  // ^Y character count: a run of one character
    if (data.size() < 3) return 0;
    const uint8_t ch = static_cast<uint8_t>(data[1]);
    // A count of zero or a control character draws nothing, but the three bytes are still consumed
    // so that they do not show as text.
    for (int n = static_cast<uint8_t>(data[2]); n > 0 && ch >= 0x20; --n) put(ch);
    return 3;
  }
  if (data.size() < 2) return 0;
  switch (data[1]) {
    case 0x01:  // ^V ^A attribute
      if (data.size() < 3) return 0;
      // The top bit is cleared here and set by ^V ^B, so that code has to come after the colour it
      // modifies.
      attribute_ = static_cast<uint8_t>(data[2]) & 0x7F;
      return 3;
    case 0x02:
      attribute_ |= 0x80;
      return 2;
    case 0x03:
      move_to(row_ - 1, column_);
      return 2;
    case 0x04:
      move_to(row_ + 1, column_);
      return 2;
    case 0x05:
      move_to(row_, column_ - 1);
      return 2;
    case 0x06:
      move_to(row_, column_ + 1);
      return 2;
    case 0x07:
      erase(row_ * kColumns + column_, (row_ + 1) * kColumns);
      return 2;
    case 0x08:  // ^V ^H row column, from 1
      if (data.size() < 4) return 0;
      move_to(static_cast<uint8_t>(data[2]) - 1, static_cast<uint8_t>(data[3]) - 1);
      return 4;
    default:
      return 2;
  }
}

// The lead byte gives the length and the first bits, and each further byte adds six: E2 96 88 goes
// 0x02, 0x96, 0x2588. A stray continuation byte counts as length 1 and shows as a question mark.
size_t ScreenModel::take_utf8(std::string_view data) {
  const uint8_t lead = static_cast<uint8_t>(data[0]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  char32_t cp = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
  for (size_t i = 1; i < length; ++i) {
    if (i == data.size()) return 0;
    const uint8_t next = static_cast<uint8_t>(data[i]);
    if ((next & 0xC0) != 0x80) {
      // The byte that broke the sequence is not consumed, so feed reads it afresh and an Esc there
      // still starts its code.
      put('?');
      return i;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  if (length == 1) {
    put('?');
  } else {
    const int byte = cp437_from_code_point(cp);
    put(byte < 0 ? '?' : static_cast<uint8_t>(byte));
  }
  return length;
}

void ScreenModel::control(uint8_t byte) {
  switch (byte) {
    case '\r':
      column_ = 0;
      wrap_pending_ = false;
      break;
    case '\n':
      line_feed();
      break;
    case '\b':
      if (wrap_pending_) {
        wrap_pending_ = false;
        --column_;
      } else if (column_ > 0) {
        --column_;
      }
      break;
    case '\t':
      // Moves to the next multiple of 8, from column 10 to (1 + 1) * 8 = 16, but never past the
      // last column.
      column_ = std::min((column_ / 8 + 1) * 8, kColumns - 1);
      wrap_pending_ = false;
      break;
    case '\f':  // a clear screen; AVATAR's also sets cyan
      if (avatar_) attribute_ = 0x03;
      erase(0, kRows * kColumns);
      move_to(0, 0);
      break;
    default:
      break;  // BEL and the rest show nothing
  }
}

void ScreenModel::csi(std::string_view params, char final_byte) {
  // The effect is worked out from the cursor as it stands before the code, so the moves come last.
  const CsiEffect e = csi_effect(params, final_byte, row_, column_, kRows, kColumns);
  if (e.colour) attribute_ = apply_sgr_params(attribute_, params);
  erase(e.erase_from, e.erase_to);
  if (e.save) saved_row_ = row_, saved_column_ = column_;
  if (e.restore) move_to(saved_row_, saved_column_);
  if (e.move) move_to(e.row, e.column);
}

// A character in the last column leaves the cursor there with the wrap pending; the next character
// wraps first. A full row followed by CR LF therefore leaves no empty row behind it.
void ScreenModel::put(uint8_t ch) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    column_ = 0;
    line_feed();
  }
  cells_[row_ * kColumns + column_] = {ch, static_cast<uint8_t>(attribute_)};
  if (column_ == kColumns - 1) {
    wrap_pending_ = true;
  } else {
    ++column_;
  }
}

// The column is kept. On the bottom row the cursor stays and the cells move up one row, the top
// one being lost.
void ScreenModel::line_feed() {
  wrap_pending_ = false;
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', static_cast<uint8_t>(attribute_)});
}

// Fills the cells from `from` up to but not including `to`; a reversed range erases nothing. The
// current attribute is used only if it has a background: 0x1E stays 0x1E, while 0x0E gives 0x07.
void ScreenModel::erase(int from, int to) {
  from = clamp(from, 0, kRows * kColumns);
  to = clamp(to, from, kRows * kColumns);
  std::fill(cells_.begin() + from, cells_.begin() + to,
            Cell{' ', static_cast<uint8_t>(attribute_ & 0x70 ? attribute_ : 0x07)});
}

void ScreenModel::move_to(int row, int column) {
  row_ = clamp(row, 0, kRows - 1);
  column_ = clamp(column, 0, kColumns - 1);
  wrap_pending_ = false;
}

std::string ScreenModel::row_text(int row) const {
  std::string text;
  for (int c = 0; c < kColumns; ++c) text += static_cast<char>(cell(row, c).ch);
  // On a blank row the search gives npos, and npos + 1 is 0, so the text is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// parse depends on this layout: magic in bytes 0 to 3, position and colour values in 4 to 8, flags
// in 9, a zero in 10, the pending length in 11, then the pending bytes and two bytes per cell.
std::string ScreenModel::serialize() const {
  std::string out(kMagic);
  for (int v : {row_, column_, saved_row_, saved_column_, attribute_}) out += static_cast<char>(v);
  out += static_cast<char>((wrap_pending_ ? 1 : 0) | (avatar_ ? 2 : 0) | (utf8_ ? 4 : 0));
  out += static_cast<char>(0);
  out += static_cast<char>(pending_.size());
  out += pending_;
  for (const Cell& c : cells_) {
    out += static_cast<char>(c.ch);
    out += static_cast<char>(c.attribute);
  }
  return out;
}

std::optional<ScreenModel> ScreenModel::parse(std::string_view bytes) {
  if (bytes.size() < kHeader || bytes.substr(0, 4) != kMagic) return std::nullopt;
  auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const size_t pending = at(11);
  if (pending >= kLongestEscapeCode || bytes.size() != kHeader + pending + 2 * kRows * kColumns) {
    return std::nullopt;
  }
  ScreenModel s;
  // Positions are clamped because put and erase compute cell indexes from them.
  s.row_ = clamp(at(4), 0, kRows - 1);
  s.column_ = clamp(at(5), 0, kColumns - 1);
  s.saved_row_ = clamp(at(6), 0, kRows - 1);
  s.saved_column_ = clamp(at(7), 0, kColumns - 1);
  s.attribute_ = at(8);
  s.wrap_pending_ = at(9) & 1;
  s.avatar_ = at(9) & 2;
  s.utf8_ = at(9) & 4;
  s.pending_ = std::string(bytes.substr(kHeader, pending));
  const size_t cells = kHeader + pending;
  for (size_t i = 0; i < s.cells_.size(); ++i) {
    s.cells_[i] = {at(cells + 2 * i), at(cells + 2 * i + 1)};
  }
  return s;
}

// Draws the cells from `from` to `to`, both included. `shown` carries the terminal's current
// colour from one call to the next, so each colour is encoded relative to the last one sent.
void ScreenModel::render_cells(std::string& out, DoorTerminal kind, bool utf8, int& shown, int row,
                               int from, int to) const {
  const bool avatar = kind == DoorTerminal::avatar;
  out += avatar ? position_avatar(row, from) : position_ansi(row, from);
  for (int c = from; c <= to; ++c) {
    const Cell& cl = cell(row, c);
    out += encode_attribute(kind, shown, cl.attribute);
    shown = cl.attribute;
    const char ch = static_cast<char>(cl.ch);
    out += encode_text(&ch, 1, utf8);
  }
}

std::string ScreenModel::render(DoorTerminal kind, bool utf8) const {
  if (kind == DoorTerminal::ascii) return render_lines(utf8);
  const bool avatar = kind == DoorTerminal::avatar;
  std::string out = avatar ? "\f" : "\x1b[0m\x1b[2J";
  int shown = avatar ? -1 : 0x07;  // AVATAR's clear leaves cyan: the first colour in full
  for (int r = 0; r < kRows; ++r) {
    int last = kColumns - 1;
    while (last >= 0 && cell(r, last) == Cell{}) --last;
    // A blank bottom-right corner is left out: writing it scrolls some terminals.
    if (r == kRows - 1 && last == kColumns - 1 && cell(r, last).ch == ' ') --last;
    if (last >= 0) render_cells(out, kind, utf8, shown, r, 0, last);
  }
  if (wrap_pending_) {
    // The last column written again leaves the terminal's wrap pending too.
    render_cells(out, kind, utf8, shown, row_, kColumns - 1, kColumns - 1);
  } else {
    out += avatar ? position_avatar(row_, column_) : position_ansi(row_, column_);
  }
  // Ends in the model's own attribute, which run_chat relies on when it sets the kit's attribute
  // after sending this.
  out += encode_attribute(kind, shown, attribute_);
  return out;
}

std::string ScreenModel::render_lines(bool utf8) const {
  std::string out = "\n\r";
  for (int r = 0; r < row_; ++r) {
    const std::string text = row_text(r);
    out += encode_text(text.data(), text.size(), utf8) + "\n\r";
  }
  std::string last = row_text(row_).substr(0, column_);
  // row_text drops trailing blanks, so they are put back to bring the cursor to its column.
  last.resize(column_, ' ');
  return out + encode_text(last.data(), last.size(), utf8);
}
