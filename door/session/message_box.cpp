// The refusal box.
#include "door/session/message_box.h"

#include "door/hostlink/output.h"
#include "door/kit/door.h"

namespace {

// Code page 437 double-line frame.
constexpr char kTopLeft = static_cast<char>(201);
constexpr char kHorizontal = static_cast<char>(205);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kVertical = static_cast<char>(186);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);

constexpr int kIndent = 12;
constexpr int kFrameWidth = 52;  // the text and a blank on each side

void line_ends(int count) {
  for (int i = 0; i < count; ++i) door_display(LINE_BREAK);
}

void set_colour(int colour) { door_set_colour(colour, COLOUR_BLACK); }

void frame_edge(char left, char right) {
  door_repeat(' ', kIndent);
  set_colour(COLOUR_LIGHT_BLUE);
  door_put_char(left);
  door_repeat(kHorizontal, kFrameWidth);
  door_put_char(right);
  set_colour(COLOUR_BLACK);
}

void frame_text(const char* text) {
  door_repeat(' ', kIndent);
  set_colour(COLOUR_LIGHT_BLUE);
  door_put_char(kVertical);
  set_colour(COLOUR_BLACK);
  door_put_char(' ');
  set_colour(COLOUR_YELLOW);
  door_display(text);
  set_colour(COLOUR_BLACK);
  door_put_char(' ');
  set_colour(COLOUR_LIGHT_BLUE);
  door_put_char(kVertical);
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
    case MSG_TOO_POOR:
      break;
  }
  return "You do not have enough bones to make the purchase!";
}

void show_message_box(MessageKind kind) {
  line_ends(11);
  frame_edge(kTopLeft, kTopRight);
  door_display(LINE_BREAK);
  frame_text(message_text(kind));
  door_display(LINE_BREAK);
  frame_edge(kBottomLeft, kBottomRight);
  line_ends(10);
  pause_key();
}
