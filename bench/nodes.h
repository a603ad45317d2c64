// A host game's directory with remote nodes, the door installed beside it,
// and a scripted caller for a node: the board starts TAVR.EXE /N:<node> in
// the node's drop directory with pipes as the caller's line.
//
//   <root>/door/      TAVR.EXE, TAVR.CFG, TAVR.DAT
//   <root>/host/      INFO.<node>, PWL<node>.CFG (BBSDir: the drop dir), NOTE.<player>, PWL.NWS
//   <root>/drop<n>/   DOOR32.SYS of node n (comm type 0: standard I/O)
#pragma once

#include <string>

#include "tests/harness/terminal.h"

namespace bench {

struct Caller {
  int node = 1;
  std::string user_name = "Bench Caller";
  int player = 1;     // INFO line 1: names NOTE.<player>
  int emulation = 1;  // DOOR32.SYS line 10: 0 ASCII, 1 ANSI, 2 AVATAR
};

class HostGame {
 public:
  // `exe` is copied into the door directory.
  HostGame(const std::string& exe, int turns_per_day, int news);
  bool ok() const { return ok_; }
  // Writes INFO.<node>, PWL<node>.CFG and DOOR32.SYS for `caller`.
  bool add(const Caller& caller) const;
  // A file below the root, byte for byte ("" when missing).
  std::string read(const std::string& relative) const;
  harness::Options options(const Caller& caller) const;

 private:
  bool write(const std::string& relative, const std::string& bytes) const;

  harness::TestDir dir_;
  bool ok_ = false;
};

struct RemoteVisit {
  bool ok = false;
  std::string why;       // what went wrong
  std::string output;    // every byte the door sent
  double wall_ms = 0;    // start to exit
  double active_ms = 0;  // start to the closing screen (before its 2-second pause)
  int awards = 0;        // award pauses answered
};

// Answers the terminal probe and every pause; walks in, talks, orders
// meal A, leaves the bar and the street; exit code 0 expected.
RemoteVisit remote_visit(const HostGame& game, const Caller& caller, int timeout_ms = 30000);

// The first line of the launch announcement the utility writes; the news
// file starts with it and its separator.
extern const char* const kLaunchLine;

}  // namespace bench
