// The way out of a visit: every end (the game's door_exit, a signal, a
// lost carrier, the time up, the inactivity limit) goes through door_exit,
// which sends what is buffered and hands the caller's screen back, restores
// the terminal and gives back the directory.
#include <cstdlib>
#include <string>

#include "door/kit/codes/encode.h"
#include "door/kit/door.h"
#include "door/kit/kit_state.h"
#include "door/kit/line/system.h"
#include "door/kit/test_seams.h"
#include "door/kit/watch.h"
#include "platform/directory.h"

namespace {

DoorExitHook exit_hook = nullptr;

}  // namespace

void door_set_exit_hook(DoorExitHook hook) { exit_hook = hook; }

void kit_forget_session() {
  KitState& k = kit();
  k.owned.reset();
  k = KitState{};
  door_control.initialised = false;
}

void kit_end_on_signal() {
  switch (kitsys::pending_signal_end()) {
    case kitsys::SignalEnd::none:
      return;
    case kitsys::SignalEnd::carrier_lost:
      door_exit(DOOR_EXIT_CARRIER_LOST, false);
    case kitsys::SignalEnd::sysop_hangup:
      door_exit(DOOR_EXIT_SYSOP_HANGUP, true);
    case kitsys::SignalEnd::drop_to_board:
      door_exit(DOOR_EXIT_DROP_TO_BBS, false);
  }
}

void kit_hand_back_screen() {
  KitState& k = kit();
  const int shown = kit_drop_held_colour();
  if (kitsys::line_lost_by_signal()) k.line_gone = true;
  if (!k.sent_any || !k.line || k.line_gone) return;
  // AVATAR has no reset: grey on black, unless the screen is in it already.
  const DoorTerminal t = door_terminal_kind(door_control);
  std::string out = t == DoorTerminal::avatar && shown == 0x07 ? "" : encode_default_colours(t);
  if (!k.line_start) out += "\n\r";
  kit_send(out);
  k.attribute = -1;
}

void door_exit(int code, bool hangup) {
  KitState& k = kit();
  // What is buffered and the hand-back go out at every way out while the
  // line is there (a signal that ends the door leaves it in place; SIGHUP
  // does not), each write bounded by the short limit of the last words.
  kitsys::begin_final_writes();
  kit_hand_back_screen();
  kit_flush();
  // A caller who stopped reading is as gone as one who hung up.
  if (code == 0 && kitsys::write_stalled()) code = DOOR_EXIT_CARRIER_LOST;
  kit_watch_stop();
  if (hangup && k.line) k.line->hang_up();
  k.owned.reset();
  kitsys::restore_terminal();
  if (!k.saved_directory.empty()) platform::change_directory(k.saved_directory);
  kit_forget_session();
  if (exit_hook) exit_hook(code);
  std::exit(code);
}
