// The visit: the door program's values for one run (one caller's visit).
// Set by the start-up flow and the settings reader, read and changed by the
// host link and the scenes. One assignment (visit = Visit{}) starts a visit
// afresh; the test fixtures do just that.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/stamp.h"

struct Visit {
  std::string program_directory;  // ends in '/'; holds TAVR.CFG, TAVR.DAT, MEAL.DAT
  int16_t node_number = 0;        // 0: local play
  std::string ledger_path;        // program_directory + "TAVR.DAT"

  // The operator's settings (TAVR.CFG)
  std::string host_directory;  // prefix of the host game's files; ends in '/'
  int16_t turns_per_day = 1;
  int16_t news_enabled = 1;

  // INFO.<node> as read at start-up (cleaned lines from line 1; empty before
  // the read) and the player number of its line 1, kept for the visit.
  std::vector<std::string> info_at_start;
  int16_t player_number = 0;
  // INFO.<node> as last read (its cut lines, uncleaned) and its stamp then,
  // kept while the file is unchanged (info_file.cpp).
  struct InfoReading {
    std::string path;  // "" until the file has been read
    std::vector<std::string> lines;
    platform::FileStamp stamp;
    int needs_open = 0;           // InfoNeed scopes open now (nested ones count)
    bool looked_in_need = false;  // the lines were looked at in the open need,
    uint64_t waits_at_look = 0;   // when door_waits() was this
  } info_read;

  int32_t bones_in_paw = 0;  // INFO line 7 as read at start-up, less meals paid
  int16_t talk_count = 0;
  int16_t meal_count = 0;
  int16_t server_picked = 0;
  int16_t server_pick = 0;

  // The visit's first note carries the news heading, every later one "``"
  // (award.cpp).
  bool note_heading_given = false;
  // The state of the one pseudo-random generator (random.cpp).
  uint32_t random_state = 1;
  // The files whose loss this visit has told the sysop of (sysop_log.cpp).
  std::set<std::string> losses_logged;
};

extern Visit visit;
