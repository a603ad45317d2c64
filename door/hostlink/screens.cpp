// Title and closing screens. The box is drawn in code page 437 double-line
// characters, 19 columns in from the left, 40 columns inside.
#include "door/hostlink/screens.h"

#include <cstring>

#include "door/hostlink/output.h"
#include "door/kit/door.h"

namespace {

constexpr int kMargin = 19;
constexpr int kInside = 40;
constexpr const char* kHostGame = "Pawlands";

std::string control_text(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

void end_row() {
  set_colour(COLOUR_BLACK);
  door_display(LINE_BREAK);
}

void border(char left, char right) { print_frame_edge(kMargin, left, kInside, right); }

// One box row: frame, then the text centred in `colour` (an empty text gives
// 40 blanks inside the frame's colour).
void box_row(const std::string& text, int colour) {
  door_repeat(' ', kMargin);
  set_colour(COLOUR_LIGHT_BLUE);
  door_put_char(FRAME_VERTICAL);
  if (text.empty()) {
    door_repeat(' ', kInside);
  } else {
    const std::string shown = text.substr(0, kInside);
    const int before = centre_padding(shown);
    set_colour(colour);
    door_repeat(' ', before);
    door_display(shown.c_str());
    door_repeat(' ', kInside - before - static_cast<int>(shown.size()));
  }
  set_colour(COLOUR_LIGHT_BLUE);
  door_put_char(FRAME_VERTICAL);
  end_row();
}

}  // namespace

int centre_padding(const std::string& text) {
  const int length = static_cast<int>(text.size() < kInside ? text.size() : kInside);
  return kInside / 2 - length / 2;
}

void title_screen() {
  const std::string title =
      control_text(door_control.program_name, sizeof door_control.program_name);
  const std::string notice =
      control_text(door_control.program_notice, sizeof door_control.program_notice);
  line_breaks(4);
  border(FRAME_TOP_LEFT, FRAME_TOP_RIGHT);
  door_display(LINE_BREAK);
  box_row("", COLOUR_BLACK);
  box_row(title, COLOUR_LIGHT_GREEN);
  box_row(notice, COLOUR_LIGHT_GREEN);
  box_row("", COLOUR_BLACK);
  box_row(std::string("An IGM for ") + kHostGame, COLOUR_LIGHT_MAGENTA);
  border(FRAME_BOTTOM_LEFT, FRAME_BOTTOM_RIGHT);
  line_breaks(2);
  set_colour(COLOUR_LIGHT_CYAN);
  door_repeat(' ', 38);
  line_breaks(2);
  door_clear_keys();  // keys pressed while the screen was drawn do not end the pause
  pause_key();
  set_colour(COLOUR_YELLOW);
}

void closing_screen() {
  line_breaks(4);
  set_colour(COLOUR_LIGHT_CYAN);
  door_repeat(' ', kMargin);
  door_display(control_text(door_control.program_name, sizeof door_control.program_name).c_str());
  line_breaks(1);
  door_repeat(' ', kMargin);
  door_display(
      control_text(door_control.program_notice, sizeof door_control.program_notice).c_str());
  line_breaks(3);
  set_colour(COLOUR_YELLOW);
  door_repeat(' ', 15);
  door_display((std::string("An IGM for ") + kHostGame + ".").c_str());
  line_breaks(4);
  set_colour(COLOUR_LIGHT_CYAN);
  door_repeat(' ', 23);
  door_display("Now returning to: ");
  door_set_colour(COLOUR_LIGHT_RED, 8);  // attribute 0x8C: blinking light red on black
  door_display(kHostGame);
  line_breaks(2);
  line_breaks(4);
  door_sleep(2000);  // the line is not serviced meanwhile
  set_colour(COLOUR_LIGHT_CYAN);
  door_clear_keys();
}
