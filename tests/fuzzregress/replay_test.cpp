// Every seed of every fuzz target, replayed through the target's entry point:
// the readers' promises that the fuzz targets check hold for each of them.
// A finding, once mended, is kept among the seeds, so this replays it too.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/fuzz_env.h"

#define FUZZ_ENTRY(name) extern "C" int fuzz_##name##_one_input(const uint8_t*, size_t);
FUZZ_ENTRY(info)
FUZZ_ENTRY(settings)
FUZZ_ENTRY(meal)
FUZZ_ENTRY(node_config)
FUZZ_ENTRY(drop_file)
FUZZ_ENTRY(ledger)
FUZZ_ENTRY(menu_file)
FUZZ_ENTRY(key_input)
FUZZ_ENTRY(colour_print)

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*one_input)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"info", fuzz_info_one_input},
    {"settings", fuzz_settings_one_input},
    {"meal", fuzz_meal_one_input},
    {"node_config", fuzz_node_config_one_input},
    {"drop_file", fuzz_drop_file_one_input},
    {"ledger", fuzz_ledger_one_input},
    {"menu_file", fuzz_menu_file_one_input},
    {"key_input", fuzz_key_input_one_input},
    {"colour_print", fuzz_colour_print_one_input},
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

std::string replaying;  // the seed being replayed, for the failure message

void report(const char* what, const char* file, int line) {
  ADD_FAILURE_AT(file, line) << "broken promise: " << what << "\n  seed: " << replaying;
}

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FuzzSeedReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzSeedReplay, EverySeedKeepsTheReadersPromises) {
  const Target& target = GetParam();
  const fs::path dir = fs::path(TAVR_FUZZ_CORPUS) / target.name;
  std::vector<fs::path> seeds;
  for (const auto& entry : fs::directory_iterator(dir)) seeds.push_back(entry.path());
  ASSERT_FALSE(seeds.empty()) << dir;
  fuzz::set_fail_handler(report);
  for (const fs::path& seed : seeds) {
    replaying = seed.string();
    const std::string bytes = bytes_of(seed);
    target.one_input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  fuzz::set_fail_handler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzSeedReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
