// What the kit learns about the caller and the node before the visit: the
// node configuration file PWL<node>.CFG and the bulletin board's drop file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

// Everything a drop file (or the sysop's custom drop file) says about the call.
struct DropInfo {
  bool found = false;
  std::string path;  // the file that was read
  std::string kind;  // "DOOR.SYS", "DOOR32.SYS", "DORINFO", "EXITINFO.BBS", ...
  std::string user_name;
  std::string user_alias;
  std::string location;
  int32_t minutes_left = 0;  // clamped to 0..1440
  bool ansi = false;
  bool avatar = false;
  bool rip = false;
  int16_t screen_length = 24;
  int16_t security = 0;
  int16_t node = 0;          // 0 when the file does not say
  bool local = false;        // the call is at the local console
  int32_t comm_type = -1;    // DOOR32.SYS line 1 (0 local, 1 serial, 2 telnet), else -1
  int32_t comm_handle = -1;  // DOOR32.SYS line 2
  int32_t baud = 0;          // connection speed as the file gives it; 0 when not given
  int16_t port = 0;          // serial port counted from 0 (0 is COM1); -1 local
  // Written only by the sysop's custom drop file:
  bool page_pausing = true;
  bool screen_clearing = true;
  std::string sysop_name;   // at most 39 characters
  std::string system_name;  // at most 39 characters
};

// Status-line styles the Personality keyword names.
enum class StatusStyle : uint8_t { standard, remote_access, wildcat, pcboard };

// What the caller's terminal shows, as the CharacterSet keyword says: found
// out by the door's probe at the start of a visit, or fixed by the sysop.
enum class CharacterSet : uint8_t { detect, cp437, utf8 };

// The node configuration file's settings. Keywords without effect on Linux
// are accepted and held here too.
struct NodeConfig {
  int16_t node = 0;               // Node keyword; 0: not given
  int16_t task_node = -1;         // $TASK read as a number; -1: not set (see effective_node)
  std::string bbs_dir;            // directory of the drop file, or the file itself
  std::string door_dir;           // made current after door_init; "" = unchanged
  bool paging_today_set = false;  // today's weekday line was present
  int paging_start_min = 8 * 60;  // paging window, minutes after midnight
  int paging_end_min = 22 * 60;
  int16_t maximum_door_time = 0;  // minutes; 1..1440 cuts the time left
  std::string sysop_name;
  std::string system_name;
  int16_t inactivity_timeout = 0;  // 0: keep the kit's default
  bool local_mode = false;
  bool telnet = false;  // our own keyword: the socket carries telnet
  // Our own keyword: Detect (the probe), CP437 or UTF8 for remote callers.
  CharacterSet character_set = CharacterSet::detect;
  // The last CharacterSet value as written when it names none of Detect,
  // CP437 and UTF8 (which then count as Detect); "" otherwise.
  std::string character_set_unknown;
  int chat_user_colour = 15;
  int chat_sysop_colour = 12;
  std::string personality;  // as written, at most 32 characters
  StatusStyle personality_style = StatusStyle::standard;
  // held, no effect on Linux
  std::string log_file_name, swapping_dir, disable_dtr;
  bool disable_logging = false, swapping_disable = false, swapping_no_ems = false;
  bool no_fossil = false, no_fifo = false, no_dtr_disable = false;
  int32_t locked_bps = 1;
  int16_t serial_port = 0, port_irq = 0, page_duration = 0;  // port_irq: 0 or 1..14
  int16_t receive_buffer = 256, transmit_buffer = 3072, fifo_trigger_size = 4;
  uint32_t port_address = 0;
  int file_list_colours[5] = {0, 0, 0, 0, 0};
  int page_prompt_colour = 0;
  int popup_menu_colours[6] = {0, 0, 0, 0, 0, 0};
  std::string custom_file_name;  // CustomFileName as written, when one was taken
  // The sysop's custom drop file, when one was read
  DropInfo custom;
};

namespace kitfiles {

// The node the kit runs as: $TASK when set, else the Node keyword, else 1.
int16_t effective_node(const NodeConfig& config);

// The CharacterSet value a sysop writes for `set`: "Detect", "CP437", "UTF8".
const char* character_set_name(CharacterSet set);

// Reads the node configuration file at `path` (the bare file name in the
// current directory when `path` cannot be opened), including the sysop's
// custom drop file it may name (then config.custom.found is set). An empty
// `path` means "door.cfg". Today's weekday comes from platform::clock(). Returns
// false when no file could be opened and `program_set_name` is true; the kit
// then fails with "Unable to access configuration file.". With
// `program_set_name` false ("door.cfg" default) a missing file is no error.
// Fields keep the values `config` came with unless a line sets them; lines
// longer than 256 characters are cut (their rest is skipped). Of the file no
// more is read than kNodeConfigLines such lines at their full width and a
// margin (platform::text_budget); what a file holds past that is not read,
// so a huge file costs what a small one does. config.task_node is filled from
// $TASK in every case. Keywords that only mattered on DOS (swapping, FOSSIL,
// UART address, IRQ, FIFO, buffers, logging) are held without effect.
bool read_node_config(const std::string& path, bool program_set_name, NodeConfig& config);
// The lines of a node configuration file already open, as above.
void read_node_config_from(platform::File& file, NodeConfig& config);
// Lines a node configuration file is read for: every keyword, a hundred
// CustomFileLine lines of a custom drop file, and as many lines of comment.
inline constexpr size_t kNodeConfigLines = 256;

// Looks for the board's drop file and reads it into `info` (reset first):
// - config.bbs_dir naming a readable file whose name ends in a drop-file name
//   (any DORINFOx.DEF counts; case does not matter) is that file;
// - else the directories config.bbs_dir, the current one, $RA, $QUICK, $PCB,
//   $BBS: in the first holding a readable one of EXITINFO.BBS, DORINFO<node>.DEF,
//   DORINFO1.DEF, CHAIN.TXT, SFDOORS.DAT, DOOR.SYS, CALLINFO.BBS, SFMAIN.DAT,
//   SFFILE.DAT, SFMESS.DAT, SFSYSOP.DAT, DOOR32.SYS, a file later in that list
//   replaces an earlier pick only when its packed DOS stamp (modification time,
//   local time) is more than 10 above; DORINFO1.DEF never replaces the node's
//   own DORINFOn.DEF. Names match without regard to case.
// `node` picks DORINFOn.DEF (1-9, A-Z for 10-35, DORINFO1.DEF otherwise); a
// DORINFO1.DEF read for another node gives info.node 0. Returns false when
// no file is found or the one taken holds nothing usable (empty; an
// EXITINFO.BBS too short for the caller's name).
// DOOR32.SYS: local is set for comm type 0 as the format says, but on Linux
// WWIV and Synchronet (doors on standard I/O) write 0 for remote callers too.
bool find_drop_file(const NodeConfig& config, int16_t node, DropInfo& info);

}  // namespace kitfiles
