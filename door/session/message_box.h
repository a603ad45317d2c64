// The framed refusal box of the bar: one of four texts, then the pause.
#pragma once

enum MessageKind {
  MSG_NO_BONES,       // start-up: bones in paw are 0
  MSG_TURNS_USED_UP,  // start-up: today's visits are used up
  MSG_PUSH_LUCK,      // a second talk or a second meal in one visit
  MSG_TOO_POOR,       // the cheapest meal, or the chosen one, costs too much
};

// The text of `kind`, exactly 50 characters.
const char* message_text(MessageKind kind);

// 11 line ends, the text in a light-blue double frame (code page 437) 12
// columns in, 10 line ends, then the "PAW A KEY!" pause.
void show_message_box(MessageKind kind);
