// The host game's per-node information file INFO.<node>, read a line at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

// INFO.<node> in visit.host_directory: one value per line, CR LF line ends.
// The host game may rewrite it at any time, and a value read after that is
// the new one. The file is read (shared open, "rt") from the top, its first
// 64 lines and no more than those at full width and a margin, and its lines
// are kept with the file's stamp (platform/stamp.h); a later call uses them
// while the name's stamp proves the file unchanged, and reads it again
// otherwise (on a network file system: at every call).
//
// Line n of INFO.<node>: at most 39 characters (a longer line is cut at 39
// and its rest skipped, so the lines after it keep their numbers), cut at a
// NUL, control bytes (below 32, and 127) removed, trailing blanks removed.
// A line past the end of the file is "" (and 0 as a number).
//
// The file is the visit's player's: info_keep_start_values() reads it once
// at start-up and keeps its lines, and the player number of line 1
// (visit.player_number) names the note file for the whole visit. When a
// later read fails (the file is gone, or held past the wait) or the file now
// names another player (line 1), the kept line stands in. Before the
// start-up read, "0" (and 0) stands in for a file that cannot be opened.
// Every reader below may end the process while it waits for the file (a
// shared open).
void info_keep_start_values();

// One need of the door's for INFO.<node>: a screen or a step drawn without
// waiting for the caller (a menu, an award, the start-up checks). While one
// is open the file is looked at once, at the first read, and the reads after
// it use the same lines until the door waits (door_waits(): for a key, the
// terminal's answer, a pause): a rewrite by the host game is seen by the
// next screen. Outside every need each read looks. Needs nest: the
// outermost one's end (its scope's, or end()) ends the need.
class InfoNeed {
 public:
  InfoNeed();
  ~InfoNeed();
  void end();
  InfoNeed(const InfoNeed&) = delete;
  InfoNeed& operator=(const InfoNeed&) = delete;

 private:
  bool ended_ = false;
};

// The same start-up read from a file the caller opened (the setup check
// opens it plainly: it locks nothing).
void info_keep_start_values_from(platform::File& file);
std::string info_text(int16_t line);
// The line as the C library's strtol reads it: blanks, a sign, digits up to
// the first other character; no digits gives 0. info_int keeps 16 bits.
int16_t info_int(int16_t line);
int32_t info_long(int16_t line);
// info_long(2) (the level, read in full) times `factor`, worked out in 64
// bits and held to -2147483647 up to 2147483647 (so its negation fits too):
// a reward that grows with the level.
int32_t level_times(int32_t factor);
// level_times(factor) held to 0 up to the largest 32-bit value: no level
// gives a negative price.
int32_t level_price(int16_t factor);
// `value` held to the 32-bit range.
int32_t held_to_32_bits(int64_t value);
// The path of INFO.<node> for the session's node.
std::string info_path();
// The text-to-number reading of the INFO readers: as strtol with a 32-bit
// long (a value out of range is held at the nearest limit).
int32_t text_to_long(const std::string& text);
