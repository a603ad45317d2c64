// Finding and reading the node configuration file PWL<node>.CFG.
#include <string>

#include "door/kit/files/dropinfo.h"
#include "door/kit/files/node_config.h"
#include "door/kit/files/search.h"
#include "door/kit/files/values.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

// The kit reads at most this many characters of a line; the rest of a
// longer line is skipped so that it cannot pass for a setting of its own.
constexpr size_t kConfigLineWidth = 256;

// The file under `path`, else its bare name (what follows the last '/', '\'
// or ':') in the current directory.
platform::File open_config_file(const std::string& path) {
  platform::File file = platform::File::open(path, "rt");
  if (file.is_open()) return file;
  std::string bare = platform::base_name(path);
  if (bare.empty() || bare == path) return file;
  return platform::File::open(bare, "rt");
}

void read_lines(platform::File& file, kitfiles::ConfigReading& reading) {
  std::string line, keyword, value;
  size_t budget = platform::text_budget(kitfiles::kNodeConfigLines, kConfigLineWidth);
  while (file.read_cut_line(line, kConfigLineWidth, budget)) {
    if (kitfiles::split_config_line(line, keyword, value))
      kitfiles::apply_config_keyword(keyword, value, reading);
  }
}

int16_t task_node() {
  bool set = false;
  std::string task = platform::environment_value("TASK", &set);
  return set ? static_cast<int16_t>(kitfiles::read_number(task)) : -1;
}

}  // namespace

namespace kitfiles {

int16_t effective_node(const NodeConfig& config) {
  if (config.task_node > 0) return config.task_node;
  return config.node > 0 ? config.node : 1;
}

bool read_node_config(const std::string& path, bool program_set_name, NodeConfig& config) {
  config.task_node = task_node();
  platform::File file = open_config_file(path.empty() ? "door.cfg" : path);
  if (!file.is_open()) return !program_set_name;
  read_node_config_from(file, config);
  return true;
}

void read_node_config_from(platform::File& file, NodeConfig& config) {
  ConfigReading reading{config, platform::clock().local_time().tm_wday, {}};
  read_lines(file, reading);
  reading.custom.finish(config.custom);
}

}  // namespace kitfiles
