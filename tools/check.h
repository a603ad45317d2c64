// tavrcheck's findings: what a visit on one node would meet, found with the
// door's own readers (TAVR.CFG, PWL<node>.CFG, the drop file, INFO.<node>,
// 3RDPARTY.MNU), and which of the files it writes the running user could
// write. The check only reads and asks: it opens files read-only without a
// lock, reads each no further than the door would (or a bound), and
// creates, writes, locks or removes nothing. Symbolic links are judged by
// the door's rule for the user running the check.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

struct CheckReport {
  std::string text;  // the report as printed: facts, then each finding in a sentence
  int problems = 0;  // findings that stop a visit or lose what it writes
  int warnings = 0;  // findings a visit lives with (the menu entry, ...)
  // No drop file now, as between calls: the board's place for it is empty
  // (or not made yet); everything else was checked.
  bool between_calls = false;
  // Still between calls at the end of a wait for the next call.
  bool no_call = false;
  // The program's exit code: 0 when a visit would start and keep what it
  // writes, 1 when not, 3 when no call came while it waited (and nothing
  // else was wrong).
  int exit_code() const { return problems != 0 ? 1 : no_call ? 3 : 0; }
};

// Checks node `node` of the door installed in `door_dir` (ends in the
// separator; holds TAVR.CFG). `utf8`: show code page 437 texts from the
// files as UTF-8 (the sysop's locale is UTF-8), else their high bytes as
// \xNN; control bytes always show as \xNN.
// Uses the door's program-wide state (the kit's control block and node
// configuration, the visit), so a door in the same process would be reset.
CheckReport check_node(int16_t node, const std::string& door_dir, bool utf8);

// The check of a node at its next call: when there is no drop file now, as
// between calls, checks the node again every half second until the board
// has written one, for at most `seconds`, then until two checks a second
// apart agree (the board may still be writing it; at most five seconds
// more). Sets no_call when none came.
CheckReport check_node_at_call(int16_t node, const std::string& door_dir, bool utf8, int seconds);

// The argument of --wait=SECONDS: a whole number 1 to 86400; -1 otherwise.
int32_t parse_wait_argument(const std::string& text);

// The node argument: a whole number 0 to 32767 and nothing else; -1 when the
// text is none.
int32_t parse_node_argument(const std::string& text);

}  // namespace tools
