// Grouped numbers, as the food order's price column shows them.
#include "door/hostlink/numbers.h"

#include <string>

#include "door/hostlink/output.h"
#include "door/kit/door.h"

void print_number(int32_t value) {
  if (value < 1000) {
    door_printf("%ld", static_cast<long>(value));
    return;
  }
  const std::string digits = std::to_string(value);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in front of a digit when the digits left, this one included, are a multiple of
    // three: 12345 has three left at i = 2, giving 12,345. The test on i keeps 123456 from
    // starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) door_put_char(',');
    door_put_char(digits[i]);
  }
}

int16_t number_width(int32_t value) {
  if (value < 0) return static_cast<int16_t>(std::to_string(value).size());
  const auto digits = static_cast<int16_t>(std::to_string(value).size());
  // One comma for each three digits after the first: 4 digits take 5 columns, 6 take 7 and 7 take
  // 9.
  return static_cast<int16_t>(digits + (digits - 1) / 3);
}
