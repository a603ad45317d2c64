// Start-up: from the host game's command line to the end of the visit.
#include "door/session/startup.h"

#include <cstring>
#include <string>

#include "door/hostlink/info_file.h"
#include "door/hostlink/ledger.h"
#include "door/hostlink/output.h"
#include "door/hostlink/prompts.h"
#include "door/hostlink/random.h"
#include "door/hostlink/screens.h"
#include "door/hostlink/share.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/kit/fixed_field.h"
#include "door/session/command_line.h"
#include "door/session/message_box.h"
#include "door/session/scenes.h"
#include "door/session/settings.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "platform/terminal.h"

namespace {

constexpr size_t kUserNameWidth = 35;  // line 5 as the caller's name
constexpr size_t kBannerWidth = 79;

// The kit keeps a pointer to the node configuration file's path.
std::string config_file_path;
// The status line, when the kit offers no buffer of its own.
char status_line[kBannerWidth + 1];

void set_up_local_kit(const std::string& line5) {
  door_control.force_local = true;
  door_control.disable_flags |= DIS_DROPFILE;
  door_control.config_reader = nullptr;
  copy_field(door_control.user_name, line5);
}

void set_up_remote_kit() {
  config_file_path = node_config_path();
  door_control.config_file_name = config_file_path.c_str();
  door_control.config_reader = door_config_reader;
  door_control.personality_support = door_personality_support;
  door_control.watch_node = visit.node_number;
}

void set_status_banner() {
  if (door_control.status_help_line == nullptr) door_control.status_help_line = status_line;
  const std::string banner = std::string(TAVR_BANNER_START) + TAVR_NOTICE;
  copy_field(door_control.status_help_line, kBannerWidth + 1, banner);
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
// `start_need` holds INFO.<node>'s start-up look for the banner and the
// bones (a terminal probe that waits for the caller looks again).
[[noreturn]] void run_visit(InfoNeed& start_need) {
  door_init();
  if (visit.node_number == 0) {
    door_control.user_time_left = 60;
    door_control.inactivity_timeout = 0;
  }
  random_seed(static_cast<uint32_t>(platform::clock().wall_seconds()));
  door_detect_terminal(0);
  door_control.colour_delimiter = '~';
  set_status_banner();
  rip_banner("Grumbleby");
  visit.bones_in_paw = info_long(7);
  const bool too_poor = visit.bones_in_paw != 0 && level_price(250) > visit.bones_in_paw;
  start_need.end();
  if (visit.bones_in_paw == 0) refuse(MSG_NO_BONES);
  if (too_poor) refuse(MSG_TOO_POOR);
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

std::string node_config_path() {
  std::string path = visit.host_directory + "PWL" + std::to_string(visit.node_number) + ".CFG";
  trim_right(path);
  return path;
}

int door_main(int argc, char** argv) {
  visit.program_directory = platform::own_directory(argc > 0 ? argv[0] : nullptr);
  const auto node = node_text(argc, argv);
  // Before the kit starts, the console is standard output: its bytes as
  // they are, on every system (no line-end translation).
  if (argc < 2 || !node) {
    platform::print_console(usage_text());
    return 0;
  }
  visit.node_number = node_number_from_text(*node);
  if (read_settings() != 0) {
    platform::print_console(error_text());
    return 1;
  }
  visit.ledger_path = visit.program_directory + "TAVR.DAT";
  trim_right(visit.ledger_path);

  // From here to the bones check at the start of the visit: one look at INFO.
  InfoNeed start_need;
  info_keep_start_values();  // the visit's player, and the values that stand in later
  const std::string line5 = info_text(5).substr(0, kUserNameWidth);
  if (line5 == "1") {
    platform::print_console(error_text());
    return 0;
  }
  if (visit.node_number == 0) {
    set_up_local_kit(line5);
  } else {
    set_up_remote_kit();
  }
  copy_field(door_control.program_name, TAVR_TITLE);
  copy_field(door_control.program_notice, TAVR_NOTICE);
  run_visit(start_need);
}
