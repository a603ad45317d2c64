// The bar's scenes. Each draws itself in full, shows the "make up your mind"
// prompt, waits for one key and acts on it; a key that is not on the menu
// redraws the scene. They read and change the visit's values in `visit`
// (door/hostlink/visit.h) and read the caller's figures from INFO.<node>
// whenever they need them. Every scene may end the process: its keys and
// pauses service the line (door_get_key), and its files are shared opens.
#pragma once

#include <cstdint>

// The street before the bar: "G" (or Enter) goes in, "R" or "Q" leaves.
// Returns when the caller leaves for the streets.
void entrance_scene();
// Inside: "T" (or Enter) talks with Grumbleby, "O" orders food, "Q" or "R"
// goes back out. Returns when the caller quits the bar.
void bar_menu();
// Part of the server's description in the current colour: `part` 0 or 1 the
// name, anything else the role word ("waitress" or "waiter"). INFO line 3
// picks the list (0 waitresses, 1 waiters, else nothing is shown); the name
// is drawn once per visit, at its first showing.
void say_server(int16_t part);

// A key as the menus take it: 'a'-'z' upper-cased; a key outside 0 to 127
// (a high byte, an extended key) gives 0, which no menu holds.
int menu_key(int key);

// The talk with Grumbleby, once per visit; a second talk shows only the
// push-luck box. Two draws in three are worthy: bones found (k x level x 100),
// or fleas lost when the caller has 50 or more; else fleas acquired.
void talk_to_barkeeper();
// k x level fleas (k drawn 1 to 3), gained or lost, through award.
void flea_change(bool gain);
