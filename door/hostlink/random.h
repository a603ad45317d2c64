// The game's one pseudo-random generator (its state is the visit's) and
// its bucketed pick.
#pragma once

#include <cstdint>

// 1 to n (n from 1 to 32; below 1 gives 1) from the one generator.
int16_t random_pick(int16_t n);
void random_seed(uint32_t seed);  // seeds the one generator
int random_next();                // the generator's next value, 0 to 32767
