/*
 * Times remote visits in turn on node 2, unwatched, and on node 3, where a second thread connects
 * to the door's watch socket and reads nothing. One host game serves all the visits, with a new
 * caller added for each. Two atomics link the threads: `stop` tells the watcher to finish,
 * `attached` reports that it got its connection. The times go into two lists, and their medians
 * are the result.
 */
#include "bench/watched_visit.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/cat_cost.h"
#include "bench/nodes.h"
#include "door/kit/watch.h"

namespace bench {

namespace {

// Attaches to the socket at `path` as soon as the door offers it, then
// holds the connection without reading a byte until `stop`.
void stalled_watcher(const std::string& path, const std::atomic<bool>& stop,
                     std::atomic<bool>& attached) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fills sun_path leaves no room for the closing NUL copied below. Returning here
  // leaves `attached` false.
  if (path.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = -1;
  // The door may not have made its socket yet, so each failed connect closes the descriptor and
  // tries again with a new one after 500 microseconds.
  while (!stop && fd < 0) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      fd = -1;
      usleep(500);
    }
  }
  attached = fd >= 0;
  while (!stop) usleep(2000);
  if (fd >= 0) close(fd);
}

std::string door_directory(const HostGame& game, const Caller& caller) {
  // "/tmp/d/TAVR.EXE" gives "/tmp/d/". Without a slash, npos + 1 wraps to 0 and the result is
  // empty.
  const std::string exe = game.options(caller).argv[0];
  return exe.substr(0, exe.rfind('/') + 1);
}

}  // namespace

WatchedVisits run_watched_visits(const std::string& exe, int runs) {
  WatchedVisits w;
  w.runs = runs;
  HostGame game(exe, 4, 0);
  std::vector<double> plain, watched;
  for (int i = 0; i < runs; ++i) {
    for (int node : {2, 3}) {
      Caller c;
      c.node = node;
      c.user_name = "Watch Bench " + std::to_string(node) + " " + std::to_string(i);
      if (!game.ok() || !game.add(c)) return w.why = "cannot set up the host game", w;
      std::atomic<bool> stop = false, attached = false;
      std::thread watcher;
      if (node == 3) {
        watcher = std::thread(stalled_watcher, door_directory(game, c) + watch_socket_name(node),
                              std::cref(stop), std::ref(attached));
      }
      RemoteVisit v = remote_visit(game, c);
      // Set before the join, or the watcher would loop forever. The join must come before any
      // return, since destroying a joinable thread ends the program and the thread still refers to
      // both atomics.
      stop = true;
      if (watcher.joinable()) watcher.join();
      if (!v.ok) return w.why = "visit on node " + std::to_string(node) + ": " + v.why, w;
      (node == 2 ? plain : watched).push_back(v.active_ms);
      if (attached) ++w.attached;
    }
  }
  w.plain_ms = median(plain);
  w.watched_ms = median(watched);
  // Each run has exactly one visit on node 3, so full attachment equals `runs`.
  w.ok = w.attached == runs;
  if (!w.ok) w.why = "a watcher did not attach";
  return w;
}

}  // namespace bench
