// The caller's line as the kit sees it: bytes out, bytes in with a timeout.
// The real lines (the local terminal, standard input/output, an inherited
// socket) live in the kit; tests hand in a fake.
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

// Test seam: the line the next door_init uses instead of opening one.
// Not owned; nullptr goes back to the real lines. With a line handed in the
// kit changes no terminal and asks no locale: door_control.user_utf8 stays as
// the test set it.
void door_use_line(DoorLine* line);

// Test seam: called by door_exit (after the terminal is restored) instead of
// ending the process. A hook that returns is followed by std::exit.
using DoorExitHook = void (*)(int code);
void door_set_exit_hook(DoorExitHook hook);

// Test seam: the length of a second, in ms, in the line's own limits that
// a test would otherwise sit out: the inactivity limit and how long a
// stalled write may hold (both counted in seconds of inactivity_timeout),
// and the two seconds a terminal gets to answer the cursor probe. 1000
// unless a test build of the program or a test shortens it (a value
// below 1 counts as 1000). The pause for a split cursor report's rest, the
// last words' second and the chat's pause keep their real length.
void door_set_line_second_ms(int ms);

// Test seam: forgets the session, so the next operation runs door_init again.
// door_control goes back to its defaults; the line of door_use_line and the
// exit hook stay.
void door_reset_for_tests();
