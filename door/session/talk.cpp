// The talk with Grumbleby, and the flea change a spoiled meal shares.
#include "door/hostlink/award.h"
#include "door/hostlink/info_file.h"
#include "door/hostlink/output.h"
#include "door/hostlink/random.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/session/message_box.h"
#include "door/session/scenes.h"

namespace {

constexpr int16_t kKindBones = 2;
constexpr int16_t kKindFleas = 5;
constexpr int16_t kFleasForLoss = 50;  // a worthy caller this flea-ridden loses fleas

constexpr const char* kFoundVerb = "`# found";
constexpr const char* kAcquiredVerb = "`$ aquired";  // the host game's own spelling
constexpr const char* kLostVerb = "`# lost";

void tell_story() {
  print_header();
  set_colour(COLOUR_LIGHT_CYAN);
  // Kept letter for letter as callers know it: "bequeathes", "imparts upon
  // to you", "in you quest".
  door_display("You spend many hours conversing with Grumbleby. You learn many\n\r");
  door_display("new things. Grumbleby becomes not only a father like you never\n\r");
  door_display("had, but a mentor as well. You feel like he is one of the \n\r");
  door_display("family as you come to know him. He bequeathes to you many\n\r");
  door_display("years of experience, and imparts upon to you gifts that \n\r");
  door_display("will help you in you quest to get that unruly dog catcher!\n\r\n\r\n\r\n\r");
}

void worthy() {
  set_colour(COLOUR_YELLOW);
  door_display("\n\rYou are worthy!!!\n\r\n\r");
  bool fleas_lost = false;
  int32_t bones = 0;
  {
    const InfoNeed need;  // the fleas and the level: one look at INFO
    fleas_lost = info_int(22) >= kFleasForLoss;
    if (!fleas_lost) bones = level_times(random_pick(3) * 100);  // wide: no wrap at high levels
  }
  if (fleas_lost) {
    flea_change(false);
    return;
  }
  award(kKindBones, bones, 1, kFoundVerb);
}

void unworthy() {
  set_colour(COLOUR_LIGHT_RED);
  door_display("\n\rYou are NOT worthy!!!\n\r\n\r");
  flea_change(true);
}

}  // namespace

void talk_to_barkeeper() {
  if (visit.talk_count >= 1) {
    show_message_box(MSG_PUSH_LUCK);
    return;
  }
  tell_story();
  const int16_t r = random_pick(3);
  ++visit.talk_count;
  if (r == 2) {
    unworthy();
  } else {
    worthy();
  }
}

void flea_change(bool gain) {
  const char* verb = gain ? kAcquiredVerb : kLostVerb;
  const int32_t k = random_pick(3);
  award(kKindFleas, level_times(k), gain ? 1 : 0, verb);
}
