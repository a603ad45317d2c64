// tavrcheck: what a visit on a node would meet, checked before a caller
// finds out. Run as the board's user; it changes no file.
#include <cstdio>
#include <string>

#include "platform/path.h"
#include "platform/terminal.h"
#include "tools/check.h"

namespace {

// The 600 in this text is written out by hand and must be changed together with kDefaultWait.
constexpr const char* kUsage =
    "Usage: tavrcheck [--wait[=SECONDS]] NODE [DOOR-DIRECTORY]\n"
    "Checks the setup of the door TAVR for a visit on node NODE (0 is local\n"
    "play): TAVR.CFG, the node file PWL<node>.CFG, the board's drop file,\n"
    "Pawlands' INFO.<node> and menu, and whether the files a visit writes\n"
    "(NOTE.<player>, PWL.NWS, TAVR.DAT) may be written by the user running\n"
    "it. Run it as the board's user. It changes no file.\n"
    "Between calls the board's drop file is not there: the rest is checked.\n"
    "--wait: wait for the next call on the node (at most SECONDS, 600 when\n"
    "not given; Ctrl+C ends the wait), then check it with its drop file.\n"
    "DOOR-DIRECTORY: the folder of TAVR.EXE and TAVR.CFG (default: the one\n"
    "tavrcheck is in).\n"
    "Exit codes: 0 a visit would start, 1 it would not (or would lose what\n"
    "it writes), 2 wrong command line, 3 no call came while it waited.\n";

constexpr int kDefaultWait = 600;

// Hands back the code so main can print and return in one statement: help goes to stdout with 0,
// errors to stderr with 2.
int usage(FILE* to, int code) {
  std::fputs(kUsage, to);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    return usage(stdout, 0);
  }
  // Index of the NODE argument, moved to 2 once a wait option is taken. For "--wait=30 5 DIR",
  // argc is 4, which leaves two arguments.
  int first = 1;
  // 0 means no wait was asked for; parse_wait_argument never returns it.
  int32_t wait = 0;
  if (argc > 1) {
    const std::string option = argv[1];
    if (option == "--wait") {
      wait = kDefaultWait;
      first = 2;
    } else if (option.rfind("--wait=", 0) == 0) {
      wait = tools::parse_wait_argument(option.substr(7));
      if (wait < 0) return usage(stderr, 2);
      first = 2;
    }
  }
  if (argc - first < 1 || argc - first > 2) return usage(stderr, 2);
  // An unknown option also lands here as the node and is refused because it is no number.
  const int32_t node = tools::parse_node_argument(argv[first]);
  if (node < 0) return usage(stderr, 2);
  std::string door_dir =
      argc - first == 2 ? std::string(argv[first + 1]) : platform::own_directory(argv[0]);
  // check_node needs the trailing separator. An empty path stays empty, since a lone separator
  // would name the root directory.
  if (!door_dir.empty() && door_dir.back() != '/' && door_dir.back() != '\\') {
    door_dir += platform::path_separator();
  }
  const bool utf8 = platform::locale_is_utf8();
  tools::CheckReport report = tools::check_node(static_cast<int16_t>(node), door_dir, utf8);
  // With a drop file already there, the first report stands and --wait has no effect.
  if (wait > 0 && report.between_calls) {
    // Goes to stderr so that stdout carries the report alone.
    std::fprintf(stderr,
                 "Waiting up to %d seconds for a call on node %d (Ctrl+C ends the wait)...\n",
                 static_cast<int>(wait), static_cast<int>(node));
    std::fflush(stderr);
    report = tools::check_node_at_call(static_cast<int16_t>(node), door_dir, utf8, wait);
  }
  std::fputs(report.text.c_str(), stdout);
  return report.exit_code();
}
