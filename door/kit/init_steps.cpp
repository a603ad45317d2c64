/*
 * Keeps the node configuration for the visit and turns it and a drop file into door_control
 * settings and an open line. door_config_reader has to run first for the configuration to count;
 * door_init then finds and applies the drop file, applies the held-back settings and opens the
 * line. That order matters: the configuration's names overwrite the drop file's, and the character
 * set depends on whether the visit has turned out local.
 */
#include "door/kit/init_steps.h"

#include <cstring>

#include "door/kit/door.h"
#include "door/kit/fixed_field.h"
#include "door/kit/line/system.h"

namespace {

NodeConfig node_config;
bool node_config_read = false;

}  // namespace

const NodeConfig* kit_node_config() { return node_config_read ? &node_config : nullptr; }

bool kit_character_set_fixed() {
  return node_config_read && node_config.character_set != CharacterSet::detect;
}

void kit_forget_node_config() {
  node_config = NodeConfig{};
  node_config_read = false;
}

bool door_config_reader(DoorControl& control, const char* path) {
  node_config = NodeConfig{};
  bool named = path != nullptr && path[0] != '\0';
  // Null and an empty path both count as no path named by the program, and the reader is told
  // which case it is.
  if (!kitfiles::read_node_config(named ? path : "", named, node_config)) return false;
  node_config_read = true;
  control.node = kitfiles::effective_node(node_config);
  if (node_config.local_mode) control.force_local = true;
  return true;
}

void door_personality_support(DoorControl& /*control*/, const char* /*name*/) {
  // The node configuration reader has settled the style already; with this
  // hook installed the watching sysop's status line takes it (watch.cpp).
}

bool kit_find_drop_file(DropInfo& info) {
  // A drop file that the configuration already supplied wins, and no search is made.
  if (node_config_read && node_config.custom.found) {
    info = node_config.custom;
    return true;
  }
  return kitfiles::find_drop_file(node_config, door_control.node, info) && info.found;
}

void kit_apply_drop_info(const DropInfo& info) {
  DoorControl& c = door_control;
  copy_field(c.user_name, info.user_name);
  copy_field(c.user_location, info.location);
  // Example: 2000 minutes become 1440, then 60 when maximum_door_time is 60. A cut outside 1 to
  // 1440 is ignored. The bounds also make the value fit int16_t.
  int32_t minutes = info.minutes_left < 0 ? 0 : info.minutes_left;
  if (minutes > 1440) minutes = 1440;
  int16_t cut = node_config_read ? node_config.maximum_door_time : 0;
  if (cut >= 1 && cut <= 1440 && minutes > cut) minutes = cut;
  c.user_time_left = static_cast<int16_t>(minutes);
  c.user_ansi = info.ansi;
  c.user_avatar = info.avatar;
  c.user_rip = info.rip;
  if (info.screen_length > 0) c.user_screen_length = info.screen_length;
  c.user_security = info.security;
  // A node set earlier stays; the drop file's number only fills a zero.
  if (c.node == 0 && info.node > 0) c.node = info.node;
  if (!info.sysop_name.empty()) copy_field(c.sysop_name, info.sysop_name);
  if (!info.system_name.empty()) copy_field(c.system_name, info.system_name);
  if (info.local) c.local = true;
}

std::unique_ptr<DoorLine> kit_open_line(const DropInfo* info) {
  bool telnet = node_config_read && node_config.telnet;
  // A handle that fails its check falls through to the standard line, as does a null info.
  if (info && info->comm_type == 2 && kitsys::is_socket(info->comm_handle)) {
    return kitsys::open_socket_line(info->comm_handle, telnet);
  }
  if (info && info->comm_type == 1 && kitsys::is_serial(info->comm_handle)) {
    return kitsys::open_serial_line(info->comm_handle);
  }
  return kitsys::open_standard_line(telnet);
}

void kit_apply_held_back() {
  if (!node_config_read) return;
  DoorControl& c = door_control;
  if (node_config.inactivity_timeout > 0) c.inactivity_timeout = node_config.inactivity_timeout;
  // A remote caller's character set, when the sysop fixed it (local play
  // goes by the locale).
  if (!c.local && node_config.character_set != CharacterSet::detect) {
    c.user_utf8 = node_config.character_set == CharacterSet::utf8;
  }
  if (!node_config.sysop_name.empty()) {
    copy_field(c.sysop_name, node_config.sysop_name);
  }
  if (!node_config.system_name.empty()) {
    copy_field(c.system_name, node_config.system_name);
  }
}
