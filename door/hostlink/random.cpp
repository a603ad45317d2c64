// The game's one pseudo-random generator and its bucketed pick.
#include "door/hostlink/random.h"

#include "door/hostlink/visit.h"

// A linear congruential generator giving 15-bit values, as the C library's
// rand() of the game's compilers did; its state is the visit's.
void random_seed(uint32_t seed) { visit.random_state = seed; }

int random_next() {
  visit.random_state = visit.random_state * 1103515245u + 12345u;
  return static_cast<int>((visit.random_state >> 16) & 0x7FFF);
}

// r runs from 1 to 1000 * n - 2; each result covers a block of 1000 values
// (1-999 -> 1, 1001-1999 -> 2, ...), and the multiples of 1000 count as n,
// which makes n a little more frequent than the rest.
int16_t random_pick(int16_t n) {
  if (n < 1) return 1;
  const int32_t r = random_next() % (1000 * int32_t{n} - 2) + 1;
  int32_t result = (r % 1000 != 0) ? (r + 999) / 1000 : n;
  if (result < 1) result = 1;
  if (result > n) result = n;
  return static_cast<int16_t>(result);
}
