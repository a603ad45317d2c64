// Colour codes, separators, hot keys, the pause and the scene header.
#include "door/hostlink/output.h"

#include <cstring>

#include "door/kit/door.h"

namespace {

// The position is the colour less one, so the order matters: '0' sits at index 9 and means colour
// 10. Both lookups below depend on it.
constexpr const char kColourCodes[] = "1234567890!@#$%";  // colours 1 to 15

bool is_trimmed(char c) { return c == '\r' || c == '\n' || c == ' '; }

}  // namespace

void set_colour(int colour) { door_set_colour(colour, COLOUR_BLACK); }

void line_breaks(int count) {
  for (int i = 0; i < count; ++i) door_display(LINE_BREAK);
}

void print_frame_edge(int indent, char left, int width, char right) {
  door_repeat(' ', indent);
  set_colour(COLOUR_LIGHT_BLUE);
  door_put_char(left);
  door_repeat(FRAME_HORIZONTAL, width);
  door_put_char(right);
  set_colour(COLOUR_BLACK);
}

int colour_code_attribute(char code) {
  // strchr also finds the string's closing NUL, so without this test a NUL would come back as
  // colour 16.
  if (code == '\0') return -1;
  const char* at = std::strchr(kColourCodes, code);
  return at ? static_cast<int>(at - kColourCodes) + 1 : -1;
}

char colour_code_char(int colour) {
  // The NUL result counts as false, which lets stat_name leave out the colour code for a colour
  // outside 1 to 15.
  return (colour >= 1 && colour <= 15) ? kColourCodes[colour - 1] : '\0';
}

void trim_right(std::string& text) {
  while (!text.empty() && is_trimmed(text.back())) text.pop_back();
}

void trim_right(char* text) {
  // The cut is made in place by writing NULs backwards from the end; a text of nothing but blanks
  // ends up empty.
  size_t n = std::strlen(text);
  while (n > 0 && is_trimmed(text[n - 1])) text[--n] = '\0';
}

void colour_print(std::string& text) {
  trim_right(text);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '`') {
      door_put_char(text[i]);
      continue;
    }
    if (i + 1 == text.size()) return;
    // The index moves past the code character whether or not it names a colour, so an unknown pair
    // such as "`n" prints neither of its characters. "`$Hi" sets colour 14 and then prints "Hi".
    const int attribute = colour_code_attribute(text[++i]);
    if (attribute >= 0) door_set_attribute(attribute);
  }
}

void print_separator() {
  set_colour(COLOUR_LIGHT_RED);
  door_display(SEPARATOR_RULE);
  door_display(LINE_BREAK);
}

void print_hotkey(const char* key) {
  set_colour(COLOUR_LIGHT_RED);
  door_put_char('(');
  set_colour(COLOUR_WHITE);
  door_display(key);
  set_colour(COLOUR_LIGHT_RED);
  door_put_char(')');
  set_colour(COLOUR_LIGHT_CYAN);
}

void pause_key() {
  set_colour(COLOUR_LIGHT_CYAN);
  door_put_char('(');
  set_colour(COLOUR_CYAN);
  door_display("PAW A KEY!");
  set_colour(COLOUR_LIGHT_CYAN);
  door_put_char(')');
  set_colour(COLOUR_YELLOW);
  door_get_key(true);
  door_clear_line();
  door_display("\n\r\n\r");
}

void print_para(const char* text) {
  set_colour(COLOUR_CYAN);
  door_display(text);
  door_display("\n\r\n\r\n\r");
}

void print_header() {
  set_colour(COLOUR_YELLOW);
  door_display("\n\r\n\r");
  door_display(door_control.program_name);
  door_display(LINE_BREAK);
  print_separator();
  door_display(LINE_BREAK);
  set_colour(COLOUR_YELLOW);
}

std::string title_without_version() {
  // strnlen stops at the array's end, so a name that fills the field with no NUL is not read past
  // it.
  const std::string title(door_control.program_name,
                          strnlen(door_control.program_name, sizeof door_control.program_name));
  // A 30-character title keeps its first 23. One of seven characters or fewer gives an empty
  // string, and the size test also keeps the unsigned subtraction from wrapping.
  return title.size() > 7 ? title.substr(0, title.size() - 7) : std::string();
}
