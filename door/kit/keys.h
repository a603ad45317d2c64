// Bytes from the caller's terminal to key presses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// Turns the byte stream of a terminal into one key per key press:
// - CR LF, CR NUL, a lone CR and a lone LF are each one Enter (13), also when
//   the pair is split across two reads;
// - an escape sequence (ESC [ parameters final-byte, ESC O x) is one key,
//   DOOR_KEY_SEQUENCE; an Esc followed by nothing is 27 once the caller
//   calls timeout(), and a control sequence cut off after ESC [ is nothing
//   (a terminal sends a key's sequence whole: an unfinished one is never a
//   key press);
// - a cursor position report (ESC [ row ; column R) is no key at all: it is
//   the terminal's answer to the door's own question, and one that comes
//   after the door stopped waiting for it (a slow link) must not pass a
//   pause or redraw a menu, however the link splits it (door_get_key gives
//   a sequence's rest a second from its ESC: pending_since_ms());
// - DEL (127) is Backspace (8); NUL on its own is dropped;
// - from a terminal that shows UTF-8, a UTF-8 character is one key: its code
//   page 437 byte, or DOOR_KEY_SEQUENCE when code page 437 has none.
class KeyDecoder {
 public:
  // Decodes `size` bytes read at `now_ms`, appending the finished keys to
  // `keys`.
  void feed(const char* data, size_t size, std::deque<int>& keys, int64_t now_ms = 0);
  // True while the bytes so far may be the start of an escape sequence.
  bool escape_pending() const { return state_ != State::text; }
  // When the ESC of the pending sequence was read (feed's `now_ms`).
  int64_t pending_since_ms() const { return pending_since_ms_; }
  // No more bytes came after a pending Esc: a lone Esc becomes the key 27,
  // ESC O the key DOOR_KEY_SEQUENCE, an unfinished ESC [ sequence nothing.
  void timeout(std::deque<int>& keys);
  // Whether the terminal sends UTF-8 (door_control.user_utf8).
  void set_utf8(bool utf8) { utf8_ = utf8; }

 private:
  enum class State { text, escape, csi, ss3 };
  void feed_byte(unsigned char b, std::deque<int>& keys);
  void text_byte(unsigned char b, std::deque<int>& keys);
  // A UTF-8 byte (from a UTF-8 terminal); true when it was taken.
  bool utf8_byte(unsigned char b, std::deque<int>& keys);
  // The parameters read so far are "row;column" (digits, ';', digits).
  bool cursor_report_parameters() const;

  State state_ = State::text;
  int64_t now_ms_ = 0;            // of the bytes being fed
  int64_t pending_since_ms_ = 0;  // the pending sequence's ESC came then
  // The parameter bytes of the sequence being read, enough of them to tell
  // a cursor report (at most kMaxParameters are kept).
  static constexpr size_t kMaxParameters = 12;
  char parameters_[kMaxParameters] = {};
  size_t parameter_count_ = 0;
  bool after_cr_ = false;
  bool utf8_ = false;
  int utf8_left_ = 0;        // continuation bytes still to come
  char32_t code_point_ = 0;  // of the UTF-8 character being read
};
