// What the machine's plainest writer costs for the same output: `cat`
// handed a visit's bytes in the pieces the door wrote them, each piece
// written to its input once the one before has come out of it.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The door's writes: `output` cut at each mark (what had come when a key
// was sent), and pieces longer than the kit's 4 KB buffer cut at 4 KB.
std::vector<std::string> write_pattern(const std::string& output, const std::vector<size_t>& marks);

// CPU (user + system, ms) of each of `runs` runs of /bin/cat passing
// `pieces`; empty with `failure` set when a run went wrong.
// `program` (another passer of bytes, a floor) in cat's place.
std::vector<double> cat_cpu_ms(const std::vector<std::string>& pieces, int runs,
                               std::string* failure, const std::string& program = "/bin/cat");

double median(std::vector<double> values);
// The value below which the fraction `q` of `values` lies (by the nearest rank).
double quantile(std::vector<double> values, double q);

}  // namespace bench
