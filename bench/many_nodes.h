// Many nodes of one board visiting the bar at the same moment on one host
// directory (shared TAVR.DAT, NOTE.<player>, PWL.NWS), against one visit
// alone; afterwards the shared files must add up.
#pragma once

#include <string>

namespace bench {

struct ManyNodes {
  int nodes = 0;
  double solo_ms = 0;  // one visit alone (median of a few), start to exit
  double all_ms = 0;   // every node started at once, to the last exit
  // The same two up to the closing screen, before its 2-second pause.
  double solo_active_ms = 0, all_active_ms = 0;
  int visits_ok = 0;
  bool counts_ok = false;  // ledger turns, note records and news entries
  std::string why;         // the first thing that went wrong
  int awards = 0;          // award pauses the callers answered
  size_t ledger_records = 0;
  size_t note_records = 0;
  size_t news_lines = 0;
};

// Nodes 2 to nodes + 1. Two nodes share each caller's name (the second in
// other letter case: the ledger takes them as one caller), four nodes each
// player (one note file); turns per day 4, news on.
ManyNodes run_many_nodes(const std::string& exe, int nodes);

}  // namespace bench
