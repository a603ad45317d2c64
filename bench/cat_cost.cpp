/*
 * Measures the CPU time a byte-passing program spends on a recorded stream. The stream is cut into
 * pieces, a fresh child is fed them in lock step on each run, and its usage is read once it has
 * exited. One failed run drops the whole series.
 */
#include "bench/cat_cost.h"

#include <algorithm>

#include "tests/harness/terminal.h"

namespace bench {

namespace {

constexpr size_t kKitBuffer = 4096;
constexpr int kTimeoutMs = 5000;

bool pass(harness::Piped& cat, const std::vector<std::string>& pieces, std::string* failure) {
  size_t sent = 0;
  for (const std::string& piece : pieces) {
    if (!cat.send(piece, kTimeoutMs)) {
      *failure = "cat took no input";
      return false;
    }
    sent += piece.size();
    // raw() keeps the earlier pieces' bytes too, so it is held against the running total: after
    // pieces of 4096 and 100 it must reach 4196. The wait keeps the child from taking two pieces
    // in one read.
    for (int waited = 0; cat.raw().size() < sent; waited += 10) {
      if (waited > kTimeoutMs || !cat.pump(10)) {
        *failure = "cat gave back " + std::to_string(cat.raw().size()) + " of " +
                   std::to_string(sent) + " bytes";
        return false;
      }
    }
  }
  cat.close_input();
  if (cat.wait_exit(kTimeoutMs) != 0) {
    *failure = "cat did not end well";
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> write_pattern(const std::string& output,
                                       const std::vector<size_t>& marks) {
  std::vector<std::string> pieces;
  size_t from = 0;
  std::vector<size_t> ends = marks;
  ends.push_back(output.size());
  for (size_t end : ends) {
    // With 10000 bytes and a mark at 5000 the pieces are 4096, 904, 4096 and 904; a mark past the
    // end is pulled back to it.
    end = std::min(end, output.size());
    for (; from < end; from += std::min(kKitBuffer, end - from)) {
      pieces.push_back(output.substr(from, std::min(kKitBuffer, end - from)));
    }
  }
  return pieces;
}

std::vector<double> cat_cpu_ms(const std::vector<std::string>& pieces, int runs,
                               std::string* failure, const std::string& program) {
  std::vector<double> cpu;
  for (int i = 0; i < runs; ++i) {
    harness::Piped cat(harness::Options({program}));
    if (!pass(cat, pieces, failure)) return {};
    cpu.push_back(cat.usage().cpu_ms);
  }
  return cpu;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For ten values and q 0.9, 0.9 * 9 + 0.5 is 8.6, so index 8, the ninth smallest.
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(q * (values.size() - 1) + 0.5));
  return values[at];
}

}  // namespace bench
