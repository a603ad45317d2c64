/*
 * Plays one scripted visit through two doors, compares the bytes each sent and prices both streams
 * against their lower bounds. Only the last pair played is judged, and only when both visits ran
 * in full. The table goes to stdout, a failed visit to stderr.
 */
#include "bench/wire_pair.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/stream_cost.h"

namespace bench {

int report_wire_pair(const WirePair& wire) {
  soak::VisitPair pair;
  int attempts = 0;
  // Only differing output from two full visits is played again; a failed visit ends the loop at
  // once. Differing once, then matching, leaves attempts at 2.
  do {
    pair = wire.play();
    ++attempts;
  } while (attempts < 3 && pair.native.output != pair.other.output &&
           pair.native.outcome == soak::Outcome::full && pair.other.outcome == soak::Outcome::full);
  if (pair.native.outcome != soak::Outcome::full || pair.other.outcome != soak::Outcome::full) {
    std::fprintf(stderr, "wire bench: a visit failed: %s %s\n", pair.native.why.c_str(),
                 pair.other.why.c_str());
    return 1;
  }
  const StreamCost native = measure_stream(pair.native.output, Protocol::ansi);
  const StreamCost other = measure_stream(pair.other.output, Protocol::ansi);
  const bool same = pair.native.output == pair.other.output;
  // Binary mode keeps line ends as sent. The directory must already exist, since ofstream creates
  // none.
  if (const char* dir = std::getenv("TAVR_WIRE_DUMP")) {
    std::ofstream(std::string(dir) + "/" + wire.native_file, std::ios::binary)
        << pair.native.output;
    std::ofstream(std::string(dir) + "/" + wire.other_file, std::ios::binary) << pair.other.output;
  }
  const std::string other_ratio = "bytes / lower bound, ANSI visit, " + wire.other_name;
  const std::string native_ratio = "bytes / lower bound, ANSI visit, " + wire.native_name;
  const std::string same_as = "the same bytes as the " + wire.native_name;
  std::printf("%-50s %8s %9s  %s\n", "measure", "value", "goal", "result");
  // The unrounded ratio is tested, so 1.0504 prints as 1.050 and still shows FAIL.
  std::printf("%-50s %8.3f %9s  %s\n", other_ratio.c_str(), other.ratio(), "<= 1.05",
              other.ratio() <= 1.05 ? "pass" : "FAIL");
  std::printf("%-50s %8.3f %9s  %s\n", native_ratio.c_str(), native.ratio(), "<= 1.05",
              native.ratio() <= 1.05 ? "pass" : "FAIL");
  std::printf("%-50s %8s %9s  %s\n", same_as.c_str(), same ? "yes" : "no", "yes",
              same ? "pass" : "FAIL");
  std::printf(
      "\n  %s: %zu bytes sent, lower bound %zu; %s: %zu bytes, lower bound %zu; %d pair(s) "
      "played\n",
      wire.other_name.c_str(), other.total, other.lower_bound(), wire.native_name.c_str(),
      native.total, native.lower_bound(), attempts);
  // The native ratio's result is printed but does not enter the exit code.
  return same && other.ratio() <= 1.05 ? 0 : 1;
}

}  // namespace bench
