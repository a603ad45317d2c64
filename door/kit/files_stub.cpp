// Stand-ins used only while the board-file readers (door/kit/files) are not
// part of the build: no node configuration file and no drop file is found,
// so remote visits stop with the kit's start-up messages.
#include <cstdlib>

#include "door/kit/files/dropinfo.h"

int16_t effective_node(const NodeConfig& config) {
  if (config.task_node >= 0) return config.task_node;
  return config.node != 0 ? config.node : 1;
}

bool read_node_config(const std::string& /*path*/, bool program_set_name, NodeConfig& /*config*/) {
  return !program_set_name;
}

bool find_drop_file(const NodeConfig& /*config*/, int16_t /*node*/, DropInfo& /*info*/) {
  return false;
}
