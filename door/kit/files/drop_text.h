// Reading text drop files the way boards really write them: CR LF, bare LF
// or a mix, padded values, lines missing at the end or added after, numbers
// that are negative or far too large.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/kit/files/dropinfo.h"
#include "platform/file.h"

namespace kitfiles {

// The first lines of a text drop file, numbered from 1. Each line is cut at
// 255 characters (the rest of a longer line is skipped, so the lines after
// it keep their numbers) and trimmed of blanks; a line past the end reads "".
class DropLines {
 public:
  // Reads at most `max_lines` lines of `file`, and of the file no more than
  // those lines at their full width and a margin (platform::text_budget): the lines a file
  // holds past that read "" as if it ended there.
  DropLines(platform::File& file, size_t max_lines);
  const std::string& line(size_t number) const;
  size_t count() const { return lines_.size(); }
  // Line `number` read as a whole number (see field_number).
  int64_t number(size_t number) const;

 private:
  std::vector<std::string> lines_;
};

// A decimal number with an optional sign, leading text skipped up to the
// first digit or sign ("COM2:" is 2, "3540.00" is 3540, "19200 BAUD" 19200);
// held to +-2^40 however many digits; 0 without digits.
int64_t field_number(std::string_view text);

// Narrowing that holds the value at the ends of the target range.
int16_t to_int16(int64_t value);
int32_t to_int32(int64_t value);
int32_t clamp_minutes(int64_t minutes);  // 0..1440
int16_t to_count(int64_t value);         // 0..32767: node numbers, security levels

// Sets the screen length when `lines` is a plausible one (1..255).
void set_screen_length(DropInfo& info, int64_t lines);
// Fills the fields every reader shares; names are cut to the control block's
// widths (35 for names, 25 for the location).
void set_user_name(DropInfo& info, std::string_view name);
void set_user_alias(DropInfo& info, std::string_view alias);
void set_location(DropInfo& info, std::string_view location);

// "COMn" / "COMn:" (or a bare n): port counted from 0, -1 for COM0 or no digit.
int16_t port_from_com(std::string_view text);

}  // namespace kitfiles
