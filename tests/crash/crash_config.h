// Settings of the crash tests, from the environment: TAVR_CRASH=full picks
// the long runs; TAVR_CRASH_SEED=<n> replays a run's random moments.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace crash {

struct Config {
  bool full = false;
  uint64_t seed = 20261222;
};

inline Config config() {
  Config c;
  const char* mode = std::getenv("TAVR_CRASH");
  c.full = mode && std::string(mode) == "full";
  const char* seed = std::getenv("TAVR_CRASH_SEED");
  if (seed && *seed) c.seed = std::strtoull(seed, nullptr, 10);
  return c;
}

}  // namespace crash
