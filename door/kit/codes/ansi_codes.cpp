/*
 * Turns escape codes into PC attributes, erased cell ranges and cursor places, and keeps no state:
 * the caller holds the attribute, the cursor and the bytes left over. A stream reader joins a cut
 * code with take_pending, measures it with read_escape, then passes its final byte and parameters
 * to csi_effect. For 'm' that only raises a flag, and apply_sgr_params works out the new
 * attribute.
 */
#include "door/kit/codes/ansi_codes.h"

#include <algorithm>

namespace {

// PC colour number -> ANSI colour number; swapping bits 0 and 2 is its own
// inverse, so the same table serves the other way.
constexpr int kColourOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kBright = 0x08;
constexpr int kBlink = 0x80;
constexpr int kForeground = 0x07;
constexpr int kBackground = 0x70;

}  // namespace

int ansi_from_pc_colour(int pc_colour) { return kColourOrder[pc_colour & 7]; }

int pc_from_ansi_colour(int ansi_colour) { return kColourOrder[ansi_colour & 7]; }

int apply_sgr(int attribute, int p) {
  if (p == 0) return 0x07;
  if (p == 1) return attribute | kBright;
  if (p == 22) return attribute & ~kBright;
  if (p == 5 || p == 6) return attribute | kBlink;
  if (p == 25) return attribute & ~kBlink;
  // Only bits 0-2 are replaced, so bright and blink survive: 31 on 0x1F gives 0x18 | 4 = 0x1C.
  if (p >= 30 && p <= 37) return (attribute & ~kForeground) | pc_from_ansi_colour(p - 30);
  if (p == 39) return attribute | kForeground;
  if (p >= 40 && p <= 47) return (attribute & ~kBackground) | (pc_from_ansi_colour(p - 40) << 4);
  if (p == 49) return attribute & ~kBackground;
  if (p >= 90 && p <= 97) return (attribute & ~kForeground) | pc_from_ansi_colour(p - 90) | kBright;
  return attribute;
}

int csi_param(std::string_view params, int index, int fallback) {
  int at = 0, found = 0;
  for_each_csi_param(params, [&](int v) {
    if (at++ == index) found = v;
  });
  // A missing parameter and an explicit 0 both leave found at 0, so ESC [ 0 A moves one row, like
  // ESC [ A.
  return found > 0 ? found : fallback;
}

int apply_sgr_params(int attribute, std::string_view params) {
  for_each_csi_param(params, [&](int p) { attribute = apply_sgr(attribute, p); });
  return attribute;
}

// The result views either bytes or joined, so both must outlive it and joined must stay unchanged
// meanwhile.
std::string_view take_pending(std::string& pending, std::string_view bytes, std::string& joined) {
  if (pending.empty()) return bytes;
  joined = pending;
  joined += bytes;
  pending.clear();
  return joined;
}

EscapeCode read_escape(std::string_view data) {
  EscapeCode code;
  if (data.size() < 2) return code;
  if (data[1] != '[') {
    code.length = 2;
    return code;
  }
  size_t i = 2;
  while (i < data.size() && static_cast<unsigned char>(data[i]) >= 0x20 &&
         static_cast<unsigned char>(data[i]) <= 0x3F) {
    ++i;
  }
  if (i == data.size()) {
    // Length 0 tells the reader to wait for more bytes; from 64 bytes on, length 1 gives up the
    // ESC, so the wait cannot go on forever.
    code.length = data.size() >= kLongestEscapeCode ? 1 : 0;
    return code;
  }
  const unsigned char final_byte = static_cast<unsigned char>(data[i]);
  if (final_byte < 0x40 || final_byte > 0x7E) {
    code.length = i;
    return code;
  }
  code.length = i + 1;
  const std::string_view params = data.substr(2, i - 2);
  // A private form keeps its length but leaves final_byte at 0, for which csi_effect does nothing.
  if (params.find_first_not_of("0123456789;") == std::string_view::npos) {
    code.final_byte = static_cast<char>(final_byte);
    code.params = params;
  }
  return code;
}

CsiEffect csi_effect(std::string_view params, char final_byte, int row, int column, int rows,
                     int columns) {
  CsiEffect e;
  const auto move_to = [&](int r, int c) {
    e.move = true;
    e.row = std::clamp(r, 0, rows - 1);
    e.column = std::clamp(c, 0, columns - 1);
  };
  const auto erase = [&](int from, int to) {
    e.erase_from = from;
    e.erase_to = to;
  };
  const int n = csi_param(params, 0, 1);
  const int at = row * columns + column;
  const int line = row * columns;
  switch (final_byte) {
    case 'm':
      e.colour = true;
      break;
    case 'H':
    case 'f':
      move_to(n - 1, csi_param(params, 1, 1) - 1);
      break;
    case 'A':
      move_to(row - n, column);
      break;
    case 'B':
      move_to(row + n, column);
      break;
    case 'C':
      move_to(row, column + n);
      break;
    case 'D':
      move_to(row, column - n);
      break;
    case 'J': {
      // Read again because n falls back to 1, which would turn a bare J into mode 1.
      const int mode = csi_param(params, 0, 0);
      if (mode == 0) erase(at, rows * columns);
      if (mode == 1) erase(0, at + 1);
      if (mode == 2) {
        erase(0, rows * columns);
        move_to(0, 0);
      }
      break;
    }
    case 'K': {
      const int mode = csi_param(params, 0, 0);
      if (mode == 0) erase(at, line + columns);
      if (mode == 1) erase(line, at + 1);
      if (mode == 2) erase(line, line + columns);
      break;
    }
    case 's':
      e.save = true;
      break;
    case 'u':
      e.restore = true;
      break;
    default:
      break;
  }
  return e;
}
