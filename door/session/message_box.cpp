// The refusal box.
#include "door/session/message_box.h"

#include "door/hostlink/output.h"
#include "door/kit/door.h"

namespace {

constexpr int kIndent = 12;
// 50 characters of text plus 2 blanks make 52. Nothing pads or cuts the text, so one of any other
// length would push the right bar out of line with the corners.
constexpr int kFrameWidth = 52;  // the text and a blank on each side

void frame_edge(char left, char right) { print_frame_edge(kIndent, left, kFrameWidth, right); }

// One row between the two edges: 12 columns of indent, bar, blank, 50 of text, blank, bar, 66
// columns in all. The colour is left black.
void frame_text(const char* text) {
  door_repeat(' ', kIndent);
  set_colour(COLOUR_LIGHT_BLUE);
  door_put_char(FRAME_VERTICAL);
  set_colour(COLOUR_BLACK);
  door_put_char(' ');
  set_colour(COLOUR_YELLOW);
  door_display(text);
  set_colour(COLOUR_BLACK);
  door_put_char(' ');
  set_colour(COLOUR_LIGHT_BLUE);
  door_put_char(FRAME_VERTICAL);
  set_colour(COLOUR_BLACK);
}

}  // namespace

const char* message_text(MessageKind kind) {
  switch (kind) {
    case MSG_NO_BONES:
      return "Go back and dig up some BONES! You don't have any!";
    case MSG_TURNS_USED_UP:
      return "Maximum turns for today! Call back again tomorrow!";
    case MSG_PUSH_LUCK:
      return "Don't push your luck and get Grumbleby mad at you!";
    // Leaves the switch for the return below, which also answers a value outside the enum, so the
    // result is never null.
    case MSG_TOO_POOR:
      break;
  }
  return "You do not have enough bones to make the purchase!";
}

void show_message_box(MessageKind kind) {
  line_breaks(11);
  frame_edge(FRAME_TOP_LEFT, FRAME_TOP_RIGHT);
  door_display(LINE_BREAK);
  frame_text(message_text(kind));
  door_display(LINE_BREAK);
  frame_edge(FRAME_BOTTOM_LEFT, FRAME_BOTTOM_RIGHT);
  line_breaks(10);
  pause_key();
}
