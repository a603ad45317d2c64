// door_printf: printf-style text with colour names between two delimiters.
//
// The colour names are looked for in the format only: the format is cut at
// its delimiters first and each text piece is formatted on its own, so an
// argument holding the delimiter (a path with "~") is shown as it stands.
#include <cctype>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "door/kit/colour_words.h"
#include "door/kit/door.h"
#include "door/kit/kit_state.h"

namespace {

constexpr size_t kMaxText = 512;

struct ColourMark {
  size_t at;  // position in the text
  int attribute;
};

enum class Length { none, hh, h, l, ll, j, z, t, L };

Length read_length(const char*& p) {
  switch (*p) {
    case 'h':
      ++p;
      if (*p == 'h') return ++p, Length::hh;
      return Length::h;
    case 'l':
      ++p;
      if (*p == 'l') return ++p, Length::ll;
      return Length::l;
    case 'j':
      return ++p, Length::j;
    case 'z':
      return ++p, Length::z;
    case 't':
      return ++p, Length::t;
    case 'L':
      return ++p, Length::L;
    default:
      return Length::none;
  }
}

// snprintf of one conversion with its one argument.
template <typename T>
void format_value(std::string& out, const std::string& directive, T value) {
  char buffer[kMaxText + 1];
  int n = snprintf(buffer, sizeof buffer, directive.c_str(), value);
  if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

void format_signed(std::string& out, const std::string& directive, Length length, va_list* ap) {
  switch (length) {
    case Length::l:
      return format_value(out, directive, va_arg(*ap, long));
    case Length::ll:
      return format_value(out, directive, va_arg(*ap, long long));
    case Length::j:
      return format_value(out, directive, va_arg(*ap, intmax_t));
    case Length::z:
      return format_value(out, directive, va_arg(*ap, ptrdiff_t));
    case Length::t:
      return format_value(out, directive, va_arg(*ap, ptrdiff_t));
    default:
      return format_value(out, directive, va_arg(*ap, int));
  }
}

void format_unsigned(std::string& out, const std::string& directive, Length length, va_list* ap) {
  switch (length) {
    case Length::l:
      return format_value(out, directive, va_arg(*ap, unsigned long));
    case Length::ll:
      return format_value(out, directive, va_arg(*ap, unsigned long long));
    case Length::j:
      return format_value(out, directive, va_arg(*ap, uintmax_t));
    case Length::z:
      return format_value(out, directive, va_arg(*ap, size_t));
    case Length::t:
      return format_value(out, directive, va_arg(*ap, size_t));
    default:
      return format_value(out, directive, va_arg(*ap, unsigned));
  }
}

void format_argument(std::string& out, std::string directive, char conversion, Length length,
                     va_list* ap) {
  switch (conversion) {
    case 'd':
    case 'i':
      return format_signed(out, directive, length, ap);
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      return format_unsigned(out, directive, length, ap);
    case 'c':
      return format_value(out, directive, va_arg(*ap, int));
    case 'p':
      return format_value(out, directive, va_arg(*ap, void*));
    case 's': {
      if (length == Length::l) return (void)va_arg(*ap, wchar_t*);  // wide text: not shown
      const char* text = va_arg(*ap, const char*);
      return format_value(out, directive, text ? text : "(null)");
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (length == Length::L) return format_value(out, directive, va_arg(*ap, long double));
      return format_value(out, directive, va_arg(*ap, double));
    case 'n':
      (void)va_arg(*ap, void*);  // never written through
      return;
  }
}

// Formats the conversion at `p` (a '%') into `out`; returns what follows it.
const char* format_conversion(const char* p, std::string& out, va_list* ap) {
  const char* start = p++;
  if (*p == '%') return out += '%', p + 1;
  std::string directive = "%";
  while (*p && strchr("-+ #0'", *p)) directive += *p++;
  if (*p == '*') {
    directive += std::to_string(va_arg(*ap, int));
    ++p;
  }
  while (isdigit(static_cast<unsigned char>(*p))) directive += *p++;
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      int precision = va_arg(*ap, int);
      if (precision >= 0) directive += "." + std::to_string(precision);
      ++p;
    } else {
      directive += '.';
      while (isdigit(static_cast<unsigned char>(*p))) directive += *p++;
    }
  }
  const char* length_start = p;
  Length length = read_length(p);
  char conversion = *p;
  if (!conversion || !strchr("diouxXcpsfFeEgGaAn", conversion)) {
    out.append(start, p);  // not a conversion: shown as written
    return p;
  }
  if (length == Length::L && !strchr("fFeEgGaA", conversion)) {
    length = Length::none;
  } else {
    // snprintf takes the argument at the width va_arg took it.
    directive.append(length_start, p);
  }
  directive += conversion;
  format_argument(out, directive, conversion, length, ap);
  return p + 1;
}

// The colour description between the delimiter at `p` and the next one, or
// nullptr when no second delimiter follows.
const char* colour_end(const char* p, char delimiter) {
  return delimiter ? strchr(p + 1, delimiter) : nullptr;
}

void show(const std::string& text, const std::vector<ColourMark>& marks) {
  size_t from = 0;
  for (const ColourMark& mark : marks) {
    door_display(text.substr(from, mark.at - from).c_str());
    door_set_attribute(mark.attribute);
    from = mark.at;
  }
  door_display(text.substr(from).c_str());
}

}  // namespace

void door_printf(const char* format, ...) {
  kit_ensure_init();
  if (!format) return;
  char delimiter = door_control.colour_delimiter;
  std::string text;
  std::vector<ColourMark> marks;
  va_list args;
  va_start(args, format);
  const char* p = format;
  while (*p && text.size() < kMaxText) {
    if (*p == delimiter) {
      if (const char* end = colour_end(p, delimiter)) {
        int attribute = colour_from_words(std::string_view(p + 1, end - p - 1));
        if (attribute >= 0) marks.push_back({text.size(), attribute});
        p = end + 1;
        continue;
      }
    }
    if (*p == '%') {
      p = format_conversion(p, text, &args);
    } else {
      text += *p++;
    }
  }
  va_end(args);
  if (text.size() > kMaxText) text.resize(kMaxText);
  show(text, marks);
}
