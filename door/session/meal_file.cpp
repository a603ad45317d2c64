// MEAL.DAT: the operator's names for the five meals, one per line, in the
// program's directory. Names may hold backtick colour codes.
#include <string>

#include "door/hostlink/output.h"
#include "door/hostlink/share.h"
#include "door/hostlink/visit.h"
#include "door/session/food.h"

namespace {

// Kept letter for letter as the host game's players know them: "Bisciut",
// "Strak".
constexpr const char* kDefaultNames[5] = {
    "Old Bone and Water",  "Dog Bisciut and Milk",     "Roadkill Pizza and Root Beer",
    "Hamburger and Pepsi", "Ribeye Strak and Ice Tea",
};
constexpr size_t kReadWidth = 49;  // the reader's 50-byte buffer
constexpr size_t kNameWidth = 35;  // the name field

bool is_empty_line(const std::string& line) {
  return line.empty() || line[0] == '\r' || line[0] == '\n';
}

// Bytes a terminal would act on (NUL, escape, ...): not a meal's name.
bool holds_control(const std::string& name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return true;
  }
  return false;
}

// The next line of the file, whole up to the name width: a longer line is
// cut and the rest of it skipped, so it never becomes the next meal's name;
// no more of the file is read than `budget` allows. false when the file has
// ended or the line is empty.
bool read_meal_line(platform::File& file, std::string& name, size_t& budget) {
  std::string line;
  if (!file.read_cut_line(line, kReadWidth, budget)) return false;
  if (is_empty_line(line)) return false;
  trim_right(line);
  if (line.size() > kNameWidth) line.resize(kNameWidth);
  trim_right(line);
  name = line;
  return true;
}

}  // namespace

const char* default_meal_name(int16_t n) { return (n >= 1 && n <= 5) ? kDefaultNames[n - 1] : ""; }

MealNames meal_names_from(platform::File& file) {
  MealNames names;
  for (int16_t n = 1; n <= 5; ++n) names[static_cast<size_t>(n - 1)] = default_meal_name(n);
  // The five lines at full width and a margin: a huge file costs what a
  // small one does.
  size_t budget = platform::text_budget(names.size(), kReadWidth);
  for (std::string& name : names) {
    std::string line;
    if (read_meal_line(file, line, budget) && !holds_control(line)) name = line;
  }
  return names;
}

MealNames meal_names() {
  std::string path = visit.program_directory + "MEAL.DAT";
  trim_right(path);
  platform::File file = share_open_existing(path, "rt");
  if (!file.is_open()) return meal_names_from(file);  // a closed file reads as empty
  MealNames names = meal_names_from(file);
  share_close(file);
  return names;
}

std::string meal_name(int16_t n) {
  return (n >= 1 && n <= 5) ? meal_names()[static_cast<size_t>(n - 1)] : std::string();
}
