// tavrcheck: what a visit on a node would meet, checked before a caller
// finds out. Run as the board's user; it changes no file.
#include <cstdio>
#include <string>

#include "door/kit/line/system.h"
#include "platform/path.h"
#include "tools/check.h"

namespace {

constexpr const char* kUsage =
    "Usage: tavrcheck NODE [DOOR-DIRECTORY]\n"
    "Checks the setup of the door TAVR for a visit on node NODE (0 is local\n"
    "play): TAVR.CFG, the node file PWL<node>.CFG, the board's drop file,\n"
    "Pawlands' INFO.<node> and menu, and whether the files a visit writes\n"
    "(NOTE.<player>, PWL.NWS, TAVR.DAT) may be written by the user running\n"
    "it. Run it as the board's user. It changes no file.\n"
    "DOOR-DIRECTORY: the folder of TAVR.EXE and TAVR.CFG (default: the one\n"
    "tavrcheck is in).\n"
    "Exit codes: 0 a visit would start, 1 it would not (or would lose what\n"
    "it writes), 2 wrong command line.\n";

// Requested help goes to stdout with code 0; a wrong command line gets the same text on stderr
// with code 2, so it can't mix with a report.
int usage(FILE* to, int code) {
  std::fputs(kUsage, to);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    return usage(stdout, 0);
  }
  if (argc < 2 || argc > 3) return usage(stderr, 2);
  // A negative number means the argument was refused. It has to be caught here, before the cast to
  // int16_t below.
  const int32_t node = tools::parse_node_argument(argv[1]);
  if (node < 0) return usage(stderr, 2);
  std::string door_dir = argc == 3 ? std::string(argv[2]) : platform::own_directory(argv[0]);
  // An empty directory stays empty, because a lone separator would turn it into the root. Either
  // slash counts as an ending, so "C:\DOOR\" and "door/" stay as they are.
  if (!door_dir.empty() && door_dir.back() != '/' && door_dir.back() != '\\') {
    door_dir += platform::path_separator();
  }
  const tools::CheckReport report =
      tools::check_node(static_cast<int16_t>(node), door_dir, kitsys::locale_is_utf8());
  // The report is printed whatever the result; only the exit code tells a script whether a visit
  // would start.
  std::fputs(report.text.c_str(), stdout);
  return report.exit_code();
}
