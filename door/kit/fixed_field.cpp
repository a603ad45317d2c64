/*
 * Cuts a text to fit a char array and ends or pads it by the chosen mode.
 */
#include "door/kit/fixed_field.h"

#include <cstring>

void copy_field(char* field, size_t size, std::string_view text, FieldFill fill) {
  // Without this return, size - 1 below would wrap round to a huge length.
  if (size == 0) return;
  if (fill == FieldFill::padded) {
    const size_t n = text.size() < size ? text.size() : size;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
    return;
  }
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}
