// The waiting staff: a name drawn once per visit from one of two lists.
#include "door/hostlink/info_file.h"
#include "door/hostlink/output.h"
#include "door/hostlink/random.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/session/scenes.h"

namespace {

constexpr const char* kWaitresses[6] = {"Lady", "Daisy", "Ne Ne", "Mitzi", "Lassie", "Bossy"};
constexpr const char* kWaiters[6] = {"Rover", "Shep", "Fido", "Brutus", "Jack", "Ferdinand"};

// INFO line 3: 0 the waitresses, 1 the waiters; anything else: no staff.
const char* server_name(int16_t list, int16_t pick) {
  if (pick < 1 || pick > 6) return "";
  if (list == 0) return kWaitresses[pick - 1];
  if (list == 1) return kWaiters[pick - 1];
  return "";
}

const char* role_word(int16_t list) {
  if (list == 0) return "waitress";
  if (list == 1) return "waiter";
  return "";
}

}  // namespace

void say_server(int16_t part) {
  const int16_t list = info_int(3);
  if (part != 0 && part != 1) {
    door_display(role_word(list));
    return;
  }
  if (visit.server_picked == 0) {
    visit.server_pick = random_pick(6);
    visit.server_picked = 1;
  }
  door_display(server_name(list, visit.server_pick));
}
