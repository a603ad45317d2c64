// The kit's test seams: what a test (or a test build of a program) changes
// in the kit instead of sitting out a real line, a real exit or a real
// second. The shipped programs call none of them. They belong to the kit's
// top (init.cpp, exit.cpp), above the line layer.
#pragma once

#include "door/kit/line/line.h"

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
