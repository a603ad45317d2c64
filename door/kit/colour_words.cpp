/*
 * Splits a description at spaces and tabs and folds each word it knows into one PC attribute that
 * starts at 7. The words are looked up in a table whose negative entries stand for flags, not
 * colours.
 */
#include "door/kit/colour_words.h"

#include <strings.h>

#include <string>

namespace {

struct Word {
  const char* name;
  int colour;  // 0-7, or -1 BRIGHT, -2 FLASHING
};

constexpr Word kWords[] = {
    {"BLACK", 0},  {"BLUE", 1},  {"GREEN", 2}, {"CYAN", 3}, {"RED", 4},     {"MAGENTA", 5},
    {"YELLOW", 6}, {"WHITE", 7}, {"BROWN", 6}, {"GREY", 7}, {"BRIGHT", -1}, {"FLASHING", -2},
};

const Word* find_word(const std::string& word) {
  for (const Word& w : kWords) {
    if (strcasecmp(w.name, word.c_str()) == 0) return &w;
  }
  return nullptr;
}

}  // namespace

int colour_from_words(std::string_view words) {
  int attribute = 0x07;
  bool any = false, foreground_set = false;
  size_t i = 0;
  while (i < words.size()) {
    while (i < words.size() && (words[i] == ' ' || words[i] == '\t')) ++i;
    size_t start = i;
    while (i < words.size() && words[i] != ' ' && words[i] != '\t') ++i;
    // Trailing blanks leave no word to look up.
    if (start == i) break;
    const Word* w = find_word(std::string(words.substr(start, i - start)));
    if (!w) continue;
    any = true;
    if (w->colour == -1) {
      attribute |= 0x08;
    } else if (w->colour == -2) {
      attribute |= 0x80;
    } else if (!foreground_set) {
      attribute = (attribute & ~0x07) | w->colour;
      foreground_set = true;
    } else {
      // "bright yellow on blue" goes from 0x07 to 0x0F, 0x0E, then 0x1E; a third colour would
      // replace the background again.
      attribute = (attribute & ~0x70) | (w->colour << 4);
    }
  }
  return any ? attribute : -1;
}
