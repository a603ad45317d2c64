// Start-up: from the host game's command line to the end of the visit.
#include "door/session/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "door/hostlink/hostfiles.h"
#include "door/hostlink/output.h"
#include "door/hostlink/screens.h"
#include "door/hostlink/share.h"
#include "door/hostlink/state.h"
#include "door/kit/door.h"
#include "door/session/command_line.h"
#include "door/session/message_box.h"
#include "door/session/scenes.h"
#include "door/session/settings.h"
#include "platform/clock.h"
#include "platform/path.h"

namespace {

constexpr size_t kUserNameWidth = 35;  // line 5 as the caller's name
constexpr size_t kBannerWidth = 79;

// The kit keeps a pointer to the node configuration file's path.
std::string config_file_path;
// The status line, when the kit offers no buffer of its own.
char status_line[kBannerWidth + 1];

// Before the kit session exists the console is plain standard output.
void console_print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

template <size_t N>
void copy_text(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

void set_up_local_kit(const std::string& line5) {
  door_control.force_local = true;
  door_control.disable_flags |= DIS_DROPFILE;
  door_control.config_reader = nullptr;
  copy_text(door_control.user_name, line5);
}

void set_up_remote_kit() {
  config_file_path = session.host_directory + "PWL" + std::to_string(session.node_number) + ".CFG";
  trim_right(config_file_path);
  door_control.config_file_name = config_file_path.c_str();
  door_control.config_reader = door_config_reader;
  door_control.personality_support = door_personality_support;
  door_control.watch_node = session.node_number;
}

void set_status_banner() {
  if (door_control.status_help_line == nullptr) door_control.status_help_line = status_line;
  const std::string banner = std::string(TAVR_BANNER_START) + TAVR_NOTICE;
  std::snprintf(door_control.status_help_line, kBannerWidth + 1, "%s", banner.c_str());
}

[[noreturn]] void end_visit() {
  closing_screen();
  door_exit(0, false);
}

[[noreturn]] void refuse(MessageKind kind) {
  title_screen();
  show_message_box(kind);
  end_visit();
}

// From door_init to the end of the visit.
[[noreturn]] void run_visit() {
  door_init();
  if (session.node_number == 0) {
    door_control.user_time_left = 60;
    door_control.inactivity_timeout = 0;
  }
  random_seed(static_cast<uint32_t>(platform::clock().wall_seconds()));
  door_detect_terminal(0);
  door_control.colour_delimiter = '~';
  set_status_banner();
  rip_banner("Grumbleby");

  session.bones_in_paw = info_long(7);
  if (session.bones_in_paw == 0) refuse(MSG_NO_BONES);
  if (level_price(250) > session.bones_in_paw) refuse(MSG_TOO_POOR);
  const int16_t no_turn_left = check_turns();
  title_screen();
  if (no_turn_left == 1) {
    show_message_box(MSG_TURNS_USED_UP);
  } else {
    entrance_scene();
  }
  end_visit();
}

}  // namespace

int door_main(int argc, char** argv) {
  session.program_directory = platform::own_directory(argc > 0 ? argv[0] : nullptr);
  const auto node = node_text(argc, argv);
  if (argc < 2 || !node) {
    console_print(usage_text());
    return 0;
  }
  session.node_number = node_number_from_text(*node);
  if (read_settings() != 0) {
    console_print(error_text());
    return 1;
  }
  session.ledger_path = session.program_directory + "TAVR.DAT";
  trim_right(session.ledger_path);

  info_keep_start_values();  // the visit's player, and the values that stand in later
  const std::string line5 = info_text(5).substr(0, kUserNameWidth);
  if (line5 == "1") {
    console_print(error_text());
    return 0;
  }
  if (session.node_number == 0) {
    set_up_local_kit(line5);
  } else {
    set_up_remote_kit();
  }
  copy_text(door_control.program_name, TAVR_TITLE);
  copy_text(door_control.program_notice, TAVR_NOTICE);
  run_visit();
}
