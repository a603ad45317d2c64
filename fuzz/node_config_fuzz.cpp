// PWL<node>.CFG, the kit's node configuration file, with the sysop's custom
// drop file it may name. The input is the configuration text, then (after
// the first 0x1C byte, when there is one) the custom drop file's bytes,
// stored as CUSTOM.DRP in the directory the configuration's first line
// names as BBSDir.
#include <cstring>
#include <string_view>

#include "door/kit/door.h"
#include "door/kit/files/dropinfo.h"
#include "door/kit/init_steps.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::reset_door();
  const std::string_view input = fuzz::as_text(data, size);
  const size_t split = input.find('\x1c');
  const std::string_view config_text = input.substr(0, split);
  const std::string_view custom_text =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  fuzz::write_file("CUSTOM.DRP", custom_text);
  std::string text = "BBSDir " + fuzz::scratch_dir() + "\r\n";
  text.append(config_text);
  const std::string path = fuzz::write_file("PWL1.CFG", text);

  NodeConfig config;
  FUZZ_FAIL_IF(!kitfiles::read_node_config(path, true, config));  // the file is there
  kitfiles::effective_node(config);
  FUZZ_FAIL_IF(config.personality.size() > 32);
  if (config.custom.found) {
    const DropInfo& custom = config.custom;
    FUZZ_FAIL_IF(custom.minutes_left < 0 || custom.minutes_left > 1440);
    FUZZ_FAIL_IF(custom.sysop_name.size() > 39 || custom.system_name.size() > 39);
    kit_apply_drop_info(custom);
  }
  // The door's own hook, as door_init calls it, and the defaults' reading.
  door_config_reader(door_control, path.c_str());
  kit_apply_held_back();
  FUZZ_FAIL_IF(door_control.user_name[sizeof door_control.user_name - 1] != '\0');
  return 0;
}
