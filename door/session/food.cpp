// The food order: the menu, one meal line, and serving a meal.
#include "door/session/food.h"

#include "door/hostlink/award.h"
#include "door/hostlink/info_file.h"
#include "door/hostlink/numbers.h"
#include "door/hostlink/output.h"
#include "door/hostlink/prompts.h"
#include "door/hostlink/random.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/session/message_box.h"
#include "door/session/scenes.h"

namespace {

struct Meal {
  const char* letter;
  int16_t line;    // its line in MEAL.DAT
  int16_t factor;  // price: factor x level
  int16_t kind;    // the statistic it raises
};

// Meal B's reward is k x level experience points; the others raise by one.
constexpr Meal kMeals[5] = {
    {"A", 1, 250, 0},    // an agility point
    {"B", 2, 500, 3},    // experience points
    {"C", 3, 750, 14},   // an alley fight
    {"D", 4, 1000, 12},  // a strength point
    {"E", 5, 1250, 13},  // a defense point
};
constexpr int16_t kExperienceMeal = 1;  // index of meal B

constexpr int kNameAndPriceColumns = 44;
constexpr int16_t kSpoiledDraw = 9;  // one draw of ten spoils the meal

void draw_menu() {
  const InfoNeed need;  // the prices of every row and the prompt: one look at INFO
  print_header();
  door_display("You go over and sit down at a table. ");
  say_server(0);
  door_display(",\n\rhands you a stylish looking menu filled with all kinds of \n\r");
  door_display("wonderful things to eat. ");
  say_server(1);
  door_display(" says:\n\r\n\r");
  set_colour(COLOUR_CYAN);
  door_display("\"What will you have today?\"\n\r\n\r");
  door_repeat(' ', 10);
  door_display("Mrals");  // kept letter for letter: the menu's heading as callers know it
  door_repeat(' ', 36);
  door_display("Bones\n\r");
  set_colour(COLOUR_LIGHT_RED);
  door_display(SEPARATOR_RULE);
  door_display(LINE_BREAK);
  const MealNames names = meal_names();  // MEAL.DAT read once for the menu
  for (const Meal& meal : kMeals) {
    menu_row(meal.letter, names[static_cast<size_t>(meal.line - 1)], meal.factor);
  }
  door_repeat(' ', 8);
  print_hotkey("Q");
  door_display("uit\n\r");
  set_colour(COLOUR_LIGHT_RED);
  door_display(SEPARATOR_RULE);
  door_display("\n\r\n\r");
  set_colour(COLOUR_LIGHT_CYAN);
  door_repeat(' ', 20);
  door_display("BONES IN PAW: ");
  set_colour(COLOUR_CYAN);
  print_number(visit.bones_in_paw);
  door_display("\n\r\n\r\n\r");
  prompt_indecision();
}

// The meal a menu key picks, or nullptr.
const Meal* meal_for_key(int key) {
  if (key < 'A' || key > 'E') return nullptr;
  return &kMeals[key - 'A'];
}

}  // namespace

void order_food() {
  if (visit.meal_count > 0) {
    show_message_box(MSG_PUSH_LUCK);
    return;
  }
  const int32_t k = random_pick(3);
  for (;;) {
    draw_menu();
    const int key = menu_key(door_get_key(true));
    if (const Meal* meal = meal_for_key(key)) {
      const char letter[2] = {static_cast<char>(key), '\0'};
      print_para(letter);
      const int32_t amount = (meal == &kMeals[kExperienceMeal]) ? level_times(k) : 1;
      buy_meal(level_price(meal->factor), meal->kind, amount);
      return;
    }
    if (key == 'Q') {
      print_para("Q");
      return;
    }
    door_display(LINE_BREAK);
  }
}

void menu_row(const char* letter, int16_t n, int16_t factor) {
  menu_row(letter, meal_name(n), factor);
}

void menu_row(const char* letter, std::string name, int16_t factor) {
  door_repeat(' ', 8);
  print_hotkey(letter);
  door_put_char(' ');
  const int name_columns = static_cast<int>(name.size());
  colour_print(name);
  const int32_t price = level_price(factor);
  const int blanks = kNameAndPriceColumns - name_columns - number_width(price);
  if (blanks > 0) door_repeat(' ', blanks);  // a long name and price get none
  set_colour(COLOUR_WHITE);
  print_number(price);
  door_display(LINE_BREAK);
}

void buy_meal(int32_t price, int16_t kind, int32_t amount) {
  door_display("\n\r\n\r");
  if (visit.meal_count >= 1) {
    show_message_box(MSG_PUSH_LUCK);
    return;
  }
  if (price > visit.bones_in_paw) {
    show_message_box(MSG_TOO_POOR);
    return;
  }
  // The meal is paid before the award, so its note reports the visit's
  // bones change to the host game and the scenes show what is left.
  visit.bones_in_paw -= price;
  if (random_pick(10) == kSpoiledDraw) {
    flea_change(true);
  } else {
    award(kind, amount, 1, "`$ aquired");  // the host game's own spelling
  }
  ++visit.meal_count;
}
