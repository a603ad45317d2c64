/*
 * Turns the bytes received from the caller into key codes appended to a queue. feed passes each
 * byte to feed_byte, which follows escape sequences by state_ and gives ordinary bytes to
 * text_byte, and that in turn to utf8_byte when needed. The state lives in the decoder, so a
 * sequence or character split between two feeds is still joined; kit_pump_input calls timeout when
 * the rest does not come.
 */
#include "door/kit/keys.h"

#include "door/kit/codes/encode.h"
#include "door/kit/door.h"

void KeyDecoder::feed(const char* data, size_t size, std::deque<int>& keys, int64_t now_ms) {
  now_ms_ = now_ms;
  for (size_t i = 0; i < size; ++i) feed_byte(static_cast<unsigned char>(data[i]), keys);
}

void KeyDecoder::timeout(std::deque<int>& keys) {
  // A lone ESC becomes the Esc key and an unfinished ESC O one sequence key; an unfinished ESC [
  // is dropped without a key.
  if (state_ == State::escape) keys.push_back(27);
  if (state_ == State::ss3) keys.push_back(DOOR_KEY_SEQUENCE);
  state_ = State::text;
}

void KeyDecoder::feed_byte(unsigned char b, std::deque<int>& keys) {
  switch (state_) {
    case State::text:
      text_byte(b, keys);
      return;
    case State::escape:
      if (b == '[') {
        state_ = State::csi;
        parameter_count_ = 0;
      } else if (b == 'O') {
        state_ = State::ss3;
      } else {
        // Esc, then an ordinary key: two keys.
        keys.push_back(27);
        // Set before text_byte, which may change it again: in ESC ESC the first gives 27 and the
        // second opens a new sequence.
        state_ = State::text;
        text_byte(b, keys);
      }
      return;
    case State::csi:
      // Parameter and intermediate bytes run on; a final byte ends the
      // sequence; anything else cuts it short and counts as itself.
      if (b >= 0x20 && b <= 0x3F) {
        // Past the width of any cursor report the count runs on, unkept.
        if (parameter_count_ < kMaxParameters) parameters_[parameter_count_] = static_cast<char>(b);
        // Stops at kMaxParameters + 1, a count that marks the sequence as too long for a cursor
        // report.
        if (parameter_count_ <= kMaxParameters) ++parameter_count_;
        return;
      }
      // A cursor report such as ESC [ 24;80 R is the terminal's answer, not a key, and is
      // swallowed.
      if (b != 'R' || !cursor_report_parameters()) keys.push_back(DOOR_KEY_SEQUENCE);
      state_ = State::text;
      if (b < 0x40 || b > 0x7E) text_byte(b, keys);
      return;
    case State::ss3:
      keys.push_back(DOOR_KEY_SEQUENCE);
      state_ = State::text;
      return;
  }
}

// Accepts exactly two groups of digits: "24;80" passes, while "24", ";80" and "1;2;3" do not.
bool KeyDecoder::cursor_report_parameters() const {
  if (parameter_count_ > kMaxParameters) return false;
  size_t digits[2] = {0, 0};
  size_t part = 0;
  for (size_t i = 0; i < parameter_count_; ++i) {
    const char c = parameters_[i];
    if (c >= '0' && c <= '9') {
      ++digits[part];
    } else if (c == ';' && part == 0) {
      part = 1;
    } else {
      return false;
    }
  }
  return part == 1 && digits[0] > 0 && digits[1] > 0;
}

// True means the byte is used up; false leaves it to text_byte. For C3 A9 the lead byte stores 3
// with one byte to come, and the next makes (3 << 6) | 0x29, which is 0xE9.
bool KeyDecoder::utf8_byte(unsigned char b, std::deque<int>& keys) {
  if (utf8_left_ > 0 && (b & 0xC0) == 0x80) {
    code_point_ = (code_point_ << 6) | (b & 0x3F);
    if (--utf8_left_ == 0) {
      int byte = cp437_from_code_point(code_point_);
      keys.push_back(byte > 0 ? byte : DOOR_KEY_SEQUENCE);
    }
    return true;
  }
  if (utf8_left_ > 0) {  // cut short: the broken character is one key
    utf8_left_ = 0;
    keys.push_back(DOOR_KEY_SEQUENCE);
  }
  if (b < 0x80) return false;
  if (b >= 0xC0 && b < 0xF8) {
    utf8_left_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    // The mask keeps the lead byte's data bits: 0x1F, 0x0F or 0x07 for one, two or three bytes to
    // follow.
    code_point_ = b & (0x3F >> utf8_left_);
  }
  return true;  // a stray continuation byte or 0xF8-0xFF shows nothing
}

void KeyDecoder::text_byte(unsigned char b, std::deque<int>& keys) {
  // A character already begun is finished even if UTF-8 has been switched off meanwhile.
  if ((utf8_ || utf8_left_ > 0) && utf8_byte(b, keys)) return;
  bool follows_cr = after_cr_;
  after_cr_ = false;
  switch (b) {
    case '\r':
      keys.push_back(13);
      after_cr_ = true;
      return;
    case '\n':
      // CR LF is one Enter, even when split between two feeds; an LF without a CR just before it
      // is an Enter of its own.
      if (!follows_cr) keys.push_back(13);
      return;
    case '\0':
      return;
    case 27:
      state_ = State::escape;
      pending_since_ms_ = now_ms_;
      return;
    case 127:
      keys.push_back(8);
      return;
    default:
      keys.push_back(b);
  }
}
