// The door kit: everything between the game and the caller's line.
//
// The game fills a few fields of `door_control` before door_init(), calls
// door_init(), and from then on talks to the caller only through the door_*
// operations below. Every operation runs door_init() first if it has not run.
#pragma once

#include <cstdint>

#include "door/kit/codes/terminal_kind.h"

struct DoorControl;

// The kit's reader for the node configuration file, and the status-line
// personality hook; the game installs them for remote visits.
using DoorConfigReader = bool (*)(DoorControl& control, const char* path);
using DoorPersonalitySupport = void (*)(DoorControl& control, const char* name);

// disable_flags bits
constexpr uint16_t DIS_DROPFILE = 0x0001;  // read no drop file

// Terminal kinds the kit writes for (DoorTerminal, door/kit/codes/); the
// user_* flags below decide (door_terminal_kind, after the control block).

struct DoorControl {
  // --- Set by the game before door_init ---------------------------------
  bool force_local = false;                  // local play: no drop file, no line
  uint16_t disable_flags = 0;                // DIS_* bits
  DoorConfigReader config_reader = nullptr;  // node config reader, or none
  const char* config_file_name = nullptr;    // its path; must outlive the run
  DoorPersonalitySupport personality_support = nullptr;
  char program_name[40] = {};        // title; prefixes the kit's start-up errors
  char program_notice[40] = {};      // the game's notice line
  char* status_help_line = nullptr;  // game copies its 79-character banner here
  // The number the sysop watches this visit under (TAVR<n>.SOK, tavrwatch n):
  // the game's own node. The kit's node comes from the node configuration
  // file and is 1 on every node whose file names none, so it cannot tell two
  // nodes' sockets apart. 0: the kit's node.
  int16_t watch_node = 0;

  // --- Caller, filled by door_init (drop file, or local defaults) --------
  char user_name[36] = {};  // empty in local play: the kit asks "Your name:"
  char user_location[26] = {};
  int16_t user_time_left = 0;  // minutes; the game sets 60 in local play
  int16_t user_security = 0;
  int16_t user_screen_length = 24;
  char sysop_name[40] = {};   // SysopName, or the custom drop file's
  char system_name[40] = {};  // SystemName, or the custom drop file's
  bool user_ansi = false;
  bool user_avatar = false;
  bool user_rip = false;
  bool user_utf8 = false;  // terminal shows UTF-8: code page 437 is translated

  // --- Limits and presentation -----------------------------------------
  int16_t inactivity_timeout = 200;  // seconds; 0 = never
  char colour_delimiter = '`';       // door_printf colour-name delimiter

  // --- Kit state (read-only for the game) --------------------------------
  int16_t node = 0;
  bool local = false;  // visit at the local console
  bool initialised = false;
};

extern DoorControl door_control;

// The kind of codes the caller's terminal takes, from the control block's
// flags: AVATAR before ANSI; a RIPscrip terminal takes ANSI colour codes.
DoorTerminal door_terminal_kind(const DoorControl& control);

// Exit codes of visits the kit ends itself.
constexpr int DOOR_EXIT_CARRIER_LOST = 1;
constexpr int DOOR_EXIT_SYSOP_HANGUP = 2;
constexpr int DOOR_EXIT_TIME_UP = 3;
constexpr int DOOR_EXIT_INACTIVITY = 4;
constexpr int DOOR_EXIT_DROP_TO_BBS = 5;

// How a visit ends, for the sysop (exit codes of TAVR.EXE):
//   0  the caller left the door (also every refusal and start-up failure)
//   1  carrier lost: end of input, the line closed or reset, a read error on
//      the terminal, or the signals SIGHUP, SIGTERM, SIGINT, SIGQUIT
//   2  sysop hang-up: send the door SIGUSR1 (kill -USR1 <pid>), or H in
//      tavrwatch (door/kit/watch.h)
//   3  the caller's time ran out (the drop file's minutes, cut by
//      MaximumDoorTime in the node configuration file)
//   4  inactivity: no key for inactivity_timeout seconds (a warning first)
//   5  drop to the board: send the door SIGUSR2 (kill -USR2 <pid>), or D in
//      tavrwatch
// The kit acts on a signal within a second from any wait; the terminal is
// restored on every one of these ends.

// door_get_key's code for an escape sequence (an arrow or function key): one
// key, and not one any menu uses. A lone Esc is 27.
constexpr int DOOR_KEY_SEQUENCE = 0x7F;

// Which calls may end the process: door_init, door_service and every call
// that services the line (door_detect_terminal, door_get_key, door_sleep)
// leave through door_exit when the visit is over (the kit's exit codes
// above); the calls that only send (door_display, door_put_char,
// door_repeat, door_set_colour, door_set_attribute, door_clear_line,
// door_printf) and door_clear_keys never do: a line that is gone takes
// nothing and the next service ends the visit. Each call starts the session
// first when door_init has not run, and may then end the process as
// door_init does.

// Starts the session: node configuration file (when config_reader is set),
// drop file, the caller's line. MAY END THE PROCESS: on failure prints
// "<program_name>: <message>" on the local console and exits with code 0;
// local play without a name asks for one (door_get_key).
void door_init();
// Ends the session: restores the terminal and the current directory and ends
// the process with `code`. `hangup` drops the caller's line.
[[noreturn]] void door_exit(int code, bool hangup);
// Keeps the line alive: carrier, time left, inactivity, sysop's signals and
// a watching sysop's commands; reads keys typed meanwhile. May end the
// process with the kit's exit codes (a sysop's chat runs inside it). Keys
// typed before the line closed are still handed out before the end.
void door_service();
// Settles the terminal's abilities: in local play ANSI, UTF-8 as the locale
// says; for a remote caller the drop file's flags, then a probe of at most
// about two seconds that can add ANSI, RIPscrip and UTF-8 (`flags`: 0). A
// node whose CharacterSet is CP437 or UTF8 gets no probe: that set and the
// drop file's flags stand. Keys typed while the probe waits are kept, in
// order, for the screen that follows (only the terminal's answer is taken
// out). MAY END THE PROCESS as door_service does: a caller who hangs up
// during the probe ends the visit here, before the game writes anything
// for it.
void door_detect_terminal(int flags);
// Drops keys typed ahead; the first call after the probe leaves the keys
// typed while the probe waited (no screen was drawn yet for them to skip).
void door_clear_keys();
// One key press (Enter is 13, Backspace 8). With wait false, 0 when none is
// waiting (an Esc or a sequence whose rest may still come counts later).
// MAY END THE PROCESS: the line is serviced first and while waiting
// (door_service).
int door_get_key(bool wait);
// Sends text as it stands (code page 437; LF CR line ends are the game's).
void door_display(const char* text);
void door_put_char(char c);
void door_repeat(char c, int count);  // count 0 to 255
void door_set_colour(int foreground, int background);
void door_set_attribute(int attribute);  // PC text attribute; none in plain ASCII
void door_clear_line();                  // from the cursor to the end of the line
// A pause: output is sent first; keys, time and inactivity are not looked at
// meanwhile. MAY END THE PROCESS: a hang-up or sysop signal still ends the
// visit.
void door_sleep(int milliseconds);
// How many times the door has waited so far: for the caller (a key, the
// terminal's answer: a read of the line that may wait) or in door_sleep.
// Two equal counts mean no wait came between: what the door read of a file
// another program may rewrite is as fresh as if read at the later moment
// of a screen drawn at once.
uint64_t door_waits();
// printf into at most 512 bytes, then door_display. Colour names between two
// colour delimiters in `format` (never in the arguments) set colours, e.g.
// "~bright yellow on blue~": BLACK BLUE GREEN CYAN RED MAGENTA YELLOW WHITE
// BROWN GREY (first the foreground, then the background), BRIGHT, FLASHING;
// other words are ignored, case does not matter. %n is not written through.
void door_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The kit's node configuration reader and personality hook (for the game).
bool door_config_reader(DoorControl& control, const char* path);
void door_personality_support(DoorControl& control, const char* name);
