// The caller's line as the kit sees it: bytes out, bytes in with a timeout.
// The real lines (the local terminal, standard input/output, an inherited
// socket) live in the kit; tests hand in a fake (door_use_line,
// door/kit/test_seams.h).
#pragma once

#include <cstddef>

class DoorLine {
 public:
  virtual ~DoorLine() = default;
  // Sends all bytes; false when the connection is gone.
  virtual bool send(const char* data, size_t size) = 0;
  // Waits up to timeout_ms (0: just looks, -1: forever) for input.
  // Returns the count of bytes read (> 0), 0 on timeout, -1 when the
  // connection is gone (end of input, hang-up, reset).
  virtual int receive(char* buffer, size_t size, int timeout_ms) = 0;
  // Drops the connection (door_exit with hang-up); a line that cannot is
  // left as it is.
  virtual void hang_up() {}
  // True when the kit should gather output and send it in one write before
  // it waits for input, before a pause, at exit (and whenever 4 KB wait).
  // The kit's real lines say so; a line that says not (a test's line) gets
  // every piece of output as the kit composes it.
  virtual bool buffered() const { return false; }
};
