// The food order: a menu of five meals priced by the caller's level, with
// names from the optional MEAL.DAT beside the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/file.h"

// The menu, once per visit; after a served meal only the push-luck box.
void order_food();
// One meal line: "(A) " name, blanks, the price ending in column 56; the
// name of meal n, or the name given.
void menu_row(const char* letter, int16_t n, int16_t factor);
void menu_row(const char* letter, std::string name, int16_t factor);
// The names of the five meals: lines 1 to 5 of MEAL.DAT, read afresh at each
// call (once per drawing of the menu, so an edited file shows at the next).
// A missing, empty or unreadable line gives the default name. At most 35
// characters (a longer line is cut and its rest skipped), trailing CR, LF and
// blanks removed, so a line of blanks gives an empty name. A line holding
// control characters is taken for garbage and gives the default name too.
// May end the process while it waits for MEAL.DAT (a shared open).
using MealNames = std::array<std::string, 5>;
MealNames meal_names();
// The same names from a file the caller opened.
MealNames meal_names_from(platform::File& file);
// The name of meal n (1 to 5), as meal_names() gives it.
std::string meal_name(int16_t n);
// The default name of meal n (1 to 5).
const char* default_meal_name(int16_t n);
// Serves one meal: refused (push-luck box) after a served meal, refused
// (too-poor box) when the price is above the bones in paw. Served: the price
// is paid from visit.bones_in_paw, then one draw in ten spoils the meal
// (fleas acquired) and the rest award `amount` of `kind`.
void buy_meal(int32_t price, int16_t kind, int32_t amount);
