// The street before the bar, and the bar menu inside.
#include "door/hostlink/info_file.h"
#include "door/hostlink/numbers.h"
#include "door/hostlink/output.h"
#include "door/hostlink/prompts.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/session/food.h"
#include "door/session/scenes.h"

namespace {

constexpr int kMenuIndent = 16;

// The key letter is also the first letter of the entry's text, so `rest` starts at the second one:
// "G" and "o inside now". `ends` counts the line ends after the entry, so the last entry of a menu
// passes 5 to set the prompt apart.
void menu_entry(const char* key, const char* rest, int ends) {
  door_repeat(' ', kMenuIndent);
  print_hotkey(key);
  door_display(rest);
  line_breaks(ends);
}

void draw_entrance() {
  // A named local, so it lasts until the drawing returns and is gone before the scene waits for a
  // key.
  const InfoNeed need;  // the staff's name and the caller's: one look at INFO
  print_header();
  door_display("You are tired and in need of a bit of refreshment. The new \n\r");
  door_display("establishment, with its shiny sign, catches your attention.  \n\r");
  door_display("It says \"Open for Business\". There, at the door, is the \n\r");
  door_display("gentle ");
  say_server(0);
  door_display(", saying: \n\r\n\r");
  set_colour(COLOUR_CYAN);
  door_display("\"Come on in and join the fun! Relax and take a load off\n\r");
  door_display("your paws while Grumbleby serves you!\"\n\r\n\r");
  print_separator();
  set_colour(COLOUR_LIGHT_CYAN);
  door_display("\n\rBones in PAW: ");
  set_colour(COLOUR_CYAN);
  // Read from `visit` at each drawing, so after a meal the street shows what is left.
  print_number(visit.bones_in_paw);
  line_breaks(3);
  menu_entry("G", "o inside now", 1);
  menu_entry("R", "eturn to Streets", 5);
  prompt_indecision();
}

void draw_bar_menu() {
  const InfoNeed need;  // the staff's name, role and the caller's: one look at INFO
  print_header();
  door_display("As you walk in to the new establishment, you notice Grumbleby\n\r");
  door_display("at the bar. ");
  // Parts 0 and 1 give the same name, drawn once and kept in `visit`, so this is the one met at
  // the door.
  say_server(1);
  door_display(", the ");
  say_server(2);
  door_display(", that waits on you, points to\n\r");
  door_display("a shiny sign with a list of options. ");
  say_server(1);
  door_display(" begins speaking,\n\rreading the list of options to you. The sign reads: ");
  line_breaks(3);
  set_colour(COLOUR_CYAN);
  door_repeat(' ', kMenuIndent);
  door_display("\"Here are your choices:\" \n\r");
  set_colour(COLOUR_LIGHT_RED);
  door_repeat(' ', kMenuIndent);
  door_display("---:---:---:---:---:----");
  line_breaks(5);
  menu_entry("T", "alk to Grumbleby", 1);
  menu_entry("O", "rder your food", 1);
  menu_entry("Q", "uit", 5);
  prompt_indecision();
}

}  // namespace

void entrance_scene() {
  for (;;) {
    draw_entrance();
    const int key = menu_key(door_get_key(true));
    // Enter takes the first entry. menu_key has upper-cased the letter, and a key it turns into 0
    // falls through to the redraw.
    if (key == '\r' || key == '\n' || key == 'G') {
      print_para("G");
      // Quitting the bar comes back here and the loop draws the street again; only Q or R below
      // ends the scene.
      bar_menu();
    } else if (key == 'Q' || key == 'R') {
      // Q is taken too, though the menu shows only R, and is echoed as R.
      print_para("R");
      return;
    } else {
      door_display(LINE_BREAK);
    }
  }
}

void bar_menu() {
  for (;;) {
    draw_bar_menu();
    const int key = menu_key(door_get_key(true));
    if (key == '\r' || key == '\n' || key == 'T') {
      print_para("T");
      // The once-per-visit limit is kept by the called scene through `visit.talk_count`, so going
      // out and in again does not reset it; order_food does the same with `visit.meal_count`.
      talk_to_barkeeper();
    } else if (key == 'O') {
      print_para("O");
      order_food();
    } else if (key == 'Q' || key == 'R') {
      print_para("Q");
      return;
    } else {
      door_display(LINE_BREAK);
    }
  }
}
