// Bytes from the caller's terminal to key presses.
#pragma once

#include <cstddef>
#include <deque>

// Turns the byte stream of a terminal into one key per key press:
// - CR LF, CR NUL, a lone CR and a lone LF are each one Enter (13), also when
//   the pair is split across two reads;
// - an escape sequence (ESC [ parameters final-byte, ESC O x) is one key,
//   DOOR_KEY_SEQUENCE; an Esc followed by nothing is 27 once the caller
//   calls timeout();
// - DEL (127) is Backspace (8); NUL on its own is dropped.
class KeyDecoder {
 public:
  // Decodes `size` bytes, appending the finished keys to `keys`.
  void feed(const char* data, size_t size, std::deque<int>& keys);
  // True while the bytes so far may be the start of an escape sequence.
  bool escape_pending() const { return state_ != State::text; }
  // No more bytes came after a pending Esc: the Esc (or the unfinished
  // sequence) becomes a key.
  void timeout(std::deque<int>& keys);

 private:
  enum class State { text, escape, csi, ss3 };
  void feed_byte(unsigned char b, std::deque<int>& keys);
  void text_byte(unsigned char b, std::deque<int>& keys);

  State state_ = State::text;
  bool after_cr_ = false;
};
