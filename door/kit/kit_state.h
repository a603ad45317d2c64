// The kit's session: one per run, shared by the kit's own source files.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "door/kit/door.h"
#include "door/kit/keys.h"
#include "door/kit/line/line.h"

struct KitState {
  DoorLine* line = nullptr;         // the line in use (owned below, or a test's)
  std::unique_ptr<DoorLine> owned;  // a real line the kit opened
  std::string out;                  // bytes composed, not yet sent
  int attribute = -1;               // the caller's screen attribute; -1 unknown
  // A colour sequence at the end of `out` that nothing has shown yet
  // (std::string::npos: none). A send keeps it back for the text it is
  // for, a new colour replaces it, the hand-back drops it: no sequence goes
  // out that changes nothing on the screen.
  size_t colour_at = std::string::npos;
  int colour_from = -1;  // the screen's attribute before that sequence
  KeyDecoder decoder;
  std::deque<int> keys;  // keys typed ahead
  // How many keys at the front of `keys` the caller typed while the
  // terminal probe waited: they are the next screen's, and the next
  // door_clear_keys leaves them.
  size_t probe_keys = 0;
  bool line_gone = false;      // the line reported the connection gone
  bool sent_any = false;       // something went to the caller this visit
  bool line_start = true;      // the last thing sent ended in a carriage return
  int64_t minute_mark_ms = 0;  // start of the minute being counted down
  int64_t last_key_ms = 0;     // for the inactivity limit
  bool inactivity_warned = false;
  std::string saved_directory;  // current before DoorDir; restored at exit
};

KitState& kit();

// Sends the composed bytes (all but a colour nothing has shown yet); marks
// the line gone when it fails.
void kit_flush();
// Appends bytes to the output (flushing when the buffer is large).
void kit_send(const std::string& bytes);
// Takes back the colour sequence nothing has shown yet (colour_at); the
// attribute the screen then has.
int kit_drop_held_colour();
// At a way out: the terminal's own colours back and the cursor at the start
// of a line, so the board's next text shows as the board means it. Nothing
// when the visit sent nothing or the line is gone.
void kit_hand_back_screen();
// Reads what the line has within `timeout_ms` into the key queue: the count of
// bytes read, 0 when none came, -1 when the line is gone.
int kit_pump_input(int timeout_ms);
// Counts one wait of the door (door_waits): a read that may wait for the
// caller, or a sleep.
void kit_count_wait();
// Ends the visit when a signal asks for it (exit.cpp), with the kit's exit code for it
// (a sysop's hang-up drops the line); returns when none came.
void kit_end_on_signal();
// One second of the line's limits in ms (1000 but in tests:
// door_set_line_second_ms).
int64_t kit_line_second_ms();
// Runs door_init when the session has not started.
void kit_ensure_init();
// Forgets the session's line and buffers (door_reset_for_tests, door_exit).
void kit_forget_session();
