// The "make up your mind" prompt and the RIP greeting.
#include "door/hostlink/prompts.h"

#include <string>

#include "door/hostlink/info_file.h"
#include "door/hostlink/output.h"
#include "door/hostlink/random.h"
#include "door/kit/door.h"

namespace {

// Each line ends in a comma because the player's name follows it. The array size and the 12 passed
// to random_pick must change together.
constexpr const char* kIndecision[12] = {
    "Come on make up your mind,",
    "Quit wagging your tail and decide,",
    "Quit scratching and decide,",
    "Stop sniffing other dogs and choose,",
    "Take a moment from licking yourself and choose,",
    "Stop scratching fleas and make a choice,",
    "Stop chasing your tail and choose something,",
    "Don't just lay there! Get up and pick one,",
    "Quit being a flirt and make a decision,",
    "Stop hustling other dogs and choose,",
    "Stop trying to steal Bones from other dogs and decide,",
    "Quit drooling on the counter and decide,",
};

constexpr int kRipTerminal = 2;  // INFO line 6: the host game's RIP graphics
constexpr size_t kShownName = 33;

}  // namespace

void prompt_indecision() {
  // random_pick counts from 1, so 1 to 12 becomes index 0 to 11 below.
  const int16_t k = random_pick(12);
  set_colour(COLOUR_YELLOW);
  door_display(kIndecision[k - 1]);
  set_colour(COLOUR_LIGHT_RED);
  door_put_char(' ');
  // A copy is needed because colour_print trims its argument in place. The cut at 33 counts the
  // colour codes too, so a coloured name shows fewer letters; if the cut splits a code, the
  // backtick left at the end just ends the output.
  std::string name = info_text(4).substr(0, kShownName);
  colour_print(name);  // the name keeps the colours the host game gave it
  // Codes in the name may have left another colour set, so yellow is set again for the full stop.
  set_colour(COLOUR_YELLOW);
  door_display(".");
}

void rip_banner(const char* name) {
  // Other terminals get nothing at all, not even the line breaks.
  if (info_int(6) != kRipTerminal) return;
  door_display(LINE_BREAK);
  door_display("!|*|1K|w0005270T10|1B00000000LC0200000F080700000007000000|1U0202HP0Z0000");
  door_display(LINE_BREAK);
  const std::string greeting =
      std::string("!|1U026THP9N0000|W0|c00|Y03000300|@7304") + name + "|#|#|#";
  door_display(greeting.c_str());
  door_display(LINE_BREAK);
}
