// Fixed-width text fields, as the DOS structures and records hold them.
#pragma once

#include <cstddef>
#include <string_view>

enum class FieldFill {
  terminated,  // a C text: at most size - 1 bytes, then a NUL (later bytes left as they are)
  padded,      // a record's field: at most size bytes, the rest NUL (a text as long
               // as the field fills it with no NUL)
};

// Copies `text` into the `size` bytes at `field`, cut to fit.
void copy_field(char* field, size_t size, std::string_view text,
                FieldFill fill = FieldFill::terminated);

template <size_t N>
void copy_field(char (&field)[N], std::string_view text, FieldFill fill = FieldFill::terminated) {
  copy_field(field, N, text, fill);
}
