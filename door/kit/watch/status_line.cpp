#include "door/kit/watch/status_line.h"

#include <cstdio>

namespace {

constexpr size_t kWidth = 80;

// `text` cut or padded to exactly `width` columns.
std::string fit(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// The name, and the location after `joint` when the drop file gave one.
std::string name_and_location(const StatusFields& f, const char* joint) {
  return f.location.empty() ? f.name : f.name + joint + f.location;
}

std::string paging(const StatusFields& f) { return f.paging_on ? "(PAGE ON) " : "(PAGE OFF)"; }

std::string number(const char* format, int value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Black on grey: name and location first, the program's text last.
StatusLine standard(const StatusFields& f) {
  std::string row = fit(name_and_location(f, " of "), 40) + " " + paging(f) + " " +
                    fit(number("Time: %d", f.minutes_left), 11) + " " + f.status_text;
  return {fit(row, kWidth), 0x70};
}

// Bright white on blue, fields in fixed columns with the time left in
// minutes.
StatusLine remote_access(const StatusFields& f) {
  std::string row = fit(f.name, 24) + " " + fit(f.location, 18) + " " +
                    fit(number("Left: %d min", f.minutes_left), 14) + " " + paging(f) + " " +
                    f.status_text;
  return {fit(row, kWidth), 0x1F};
}

// Yellow on cyan: the program's text first, then the caller, bars between.
StatusLine wildcat(const StatusFields& f) {
  std::string row = fit(f.status_text, 20) + " | " + fit(f.name, 20) + " | " + fit(f.location, 11) +
                    " | " + number("%d mins", f.minutes_left) + " " + paging(f);
  return {fit(row, kWidth), 0x3E};
}

// Black on cyan: "(minutes) name - location", paging, then the text.
StatusLine pcboard(const StatusFields& f) {
  std::string row = fit(number("(%d) ", f.minutes_left) + name_and_location(f, " - "), 50) + " " +
                    paging(f) + " " + f.status_text;
  return {fit(row, kWidth), 0x30};
}

}  // namespace

StatusLine status_line(StatusStyle style, const StatusFields& fields) {
  switch (style) {
    case StatusStyle::remote_access:
      return remote_access(fields);
    case StatusStyle::wildcat:
      return wildcat(fields);
    case StatusStyle::pcboard:
      return pcboard(fields);
    case StatusStyle::standard:
      break;
  }
  return standard(fields);
}

bool paging_open(int start_min, int end_min, int minute_of_day) {
  if (start_min == end_min) return true;
  if (start_min < end_min) return minute_of_day >= start_min && minute_of_day < end_min;
  return minute_of_day >= start_min || minute_of_day < end_min;
}
