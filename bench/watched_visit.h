// A remote visit watched by a sysop whose tavrwatch has stopped reading,
// against the same visit unwatched: the caller must not wait for it.
#pragma once

#include <string>

namespace bench {

struct WatchedVisits {
  bool ok = false;
  std::string why;
  double plain_ms = 0;    // median time to the closing screen, no watcher
  double watched_ms = 0;  // the same with a watcher attached that never reads
  int attached = 0;       // watched visits whose watcher did attach
  int runs = 0;
};

// `runs` visits of each kind, taking turns, on nodes 2 (unwatched) and 3.
WatchedVisits run_watched_visits(const std::string& exe, int runs);

}  // namespace bench
