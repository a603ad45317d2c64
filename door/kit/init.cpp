// The start of the door visit (door_init) and the session it keeps; the way
// out is exit.cpp's.
#include <cstring>
#include <string>

#include "door/kit/door.h"
#include "door/kit/fixed_field.h"
#include "door/kit/init_steps.h"
#include "door/kit/kit_state.h"
#include "door/kit/line/system.h"
#include "door/kit/test_seams.h"
#include "door/kit/watch.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/terminal.h"

DoorControl door_control;

namespace {

// The one session of the process, reached from the kit's other sources through kit().
KitState state;
// Borrowed, not owned: whoever passes a line to door_use_line must keep it alive while the session
// uses it.
DoorLine* test_line = nullptr;
int line_second_ms = 1000;  // door_set_line_second_ms

// Used in door_init before open_line has run, so the message goes to the console and not to the
// caller.
[[noreturn]] void fail(const char* message) {
  platform::print_console(std::string(door_control.program_name) + ": " + message + "\n");
  door_exit(0, false);
}

void set_local_defaults() {
  DoorControl& c = door_control;
  c.local = true;
  c.user_ansi = true;
  c.user_avatar = false;
  c.user_rip = false;
  // Fills in only what is still empty. If sysop_name is empty too, user_name stays empty and
  // door_init asks for a name.
  if (c.user_name[0] == '\0') copy_field(c.user_name, c.sysop_name);
  if (c.user_location[0] == '\0') {
    copy_field(c.user_location, c.system_name);
  }
}

// Local play without a name: the sysop types one at the console.
void ask_local_name() {
  DoorControl& c = door_control;
  door_display("Your name: ");
  size_t length = 0;
  for (;;) {
    int key = door_get_key(true);
    // Enter on an empty name is ignored, so the loop ends only with at least one character typed.
    if (key == 13 && length > 0) break;
    if (key == 8 && length > 0) {
      c.user_name[--length] = '\0';
      door_display("\b \b");
    } else if (key >= 32 && key != DOOR_KEY_SEQUENCE && key <= 255 &&
               length < sizeof c.user_name - 1) {
      // length stays at most one below the array size, which leaves room for the NUL written after
      // each key.
      c.user_name[length++] = static_cast<char>(key);
      c.user_name[length] = '\0';
      door_put_char(static_cast<char>(key));
    }
  }
  door_display("\n\r");
}

// The caller's line and what it knows of the terminal.
void open_line(const DropInfo* info) {
  // A test line skips the locale check and kit_watch_start, and state.owned does not take it over.
  if (test_line) {
    state.line = test_line;
    return;
  }
  state.owned = kit_open_line(info);
  state.line = state.owned.get();
  if (door_control.local) door_control.user_utf8 = platform::locale_is_utf8();
  kit_watch_start();
}

void change_to_door_directory() {
  const NodeConfig* config = kit_node_config();
  if (!config || config->door_dir.empty()) return;
  std::string before = platform::current_directory();
  // The old directory is saved only when the change worked, so an unset saved_directory means
  // there is nothing to go back to.
  if (platform::change_directory(config->door_dir)) state.saved_directory = before;
}

}  // namespace

KitState& kit() { return state; }

void kit_ensure_init() {
  if (!door_control.initialised) door_init();
}

void door_use_line(DoorLine* line) { test_line = line; }

// Shortens the second that watch_inactivity counts in: with 10, a limit of 30 seconds is reached
// after 300 ms. Zero or less restores 1000.
void door_set_line_second_ms(int ms) { line_second_ms = ms > 0 ? ms : 1000; }

int64_t kit_line_second_ms() { return line_second_ms; }

void door_reset_for_tests() {
  kit_forget_session();
  kit_forget_node_config();
  kitsys::clear_signals();
  door_control = DoorControl{};
}

void door_init() {
  DoorControl& c = door_control;
  if (c.initialised) return;
  kitsys::install_signal_handlers();
  if (c.config_reader && !c.config_reader(c, c.config_file_name)) {
    fail("Unable to access configuration file.");
  }
  // Read after config_reader, which is handed c and may change force_local.
  c.local = c.force_local;
  DropInfo info;
  bool have_drop = false;
  if (!c.local && !(c.disable_flags & DIS_DROPFILE)) {
    if (!kit_find_drop_file(info)) fail("Unable to read door information (drop) file.");
    kit_apply_drop_info(info);
    have_drop = true;
  } else {
    c.user_time_left = 60;  // no drop file says otherwise
  }
  kit_apply_held_back();
  if (c.local) set_local_defaults();
  open_line(have_drop ? &info : nullptr);
  int64_t now = platform::clock().monotonic_ms();
  // Both clocks start here, so time spent on start-up counts neither against the caller's minutes
  // nor as inactivity.
  state.minute_mark_ms = now;
  state.last_key_ms = now;
  // Has to come before ask_local_name: door_get_key calls kit_ensure_init, which would otherwise
  // enter door_init again.
  c.initialised = true;
  if (c.local && c.user_name[0] == '\0') ask_local_name();
  // Comes last, so relative paths used earlier in the start-up are still resolved from the
  // starting directory.
  change_to_door_directory();
}
