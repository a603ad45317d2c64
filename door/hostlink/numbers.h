// Numbers as the game shows them to the caller.
#pragma once

#include <cstdint>

// Plain decimal below 1,000 (negatives too); grouped with commas from 1,000.
void print_number(int32_t value);
// Columns print_number takes for `value` (0 or more; a negative value counts
// its digits and the sign).
int16_t number_width(int32_t value);
