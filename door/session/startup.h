// The door program's run: one visit of one caller on one node.
#pragma once

#include <string>

#include "tavr/version.h"

// The program's notice line (title screen, closing screen, status line).
constexpr const char* TAVR_NOTICE = "Freeware from the TAVR team";
// The program title, "Grumbleby's BAR & GRILL v." and the version.
constexpr const char* TAVR_TITLE = "Grumbleby's BAR & GRILL v." TAVR_VERSION;
// The sysop's status line: "Grumbleby's Bar & Grill v.", the version, ", " and the notice.
constexpr const char* TAVR_BANNER_START = "Grumbleby's Bar & Grill v." TAVR_VERSION ", ";

// Runs the door as the host game starts it ("TAVR.EXE /N:n"). Returns the
// exit code for the ends before the kit session (usage text 0, "Error!" 1
// for the settings, 0 for the line-5 check); every later end leaves through
// door_exit, which ends the process.
//   No arguments at all, or arguments without a node argument: usage text.
int door_main(int argc, char** argv);

// The node configuration file the kit reads for a remote visit:
// visit.host_directory + "PWL<node>.CFG".
std::string node_config_path();
