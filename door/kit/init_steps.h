// door_init's pieces for a visit: the node configuration file, the drop file
// and the line they name, and the settings applied after the defaults.
#pragma once

#include <memory>

#include "door/kit/files/dropinfo.h"
#include "door/kit/line/line.h"

// The node configuration file read by door_config_reader, or nullptr.
const NodeConfig* kit_node_config();
// Forgets it (door_reset_for_tests).
void kit_forget_node_config();
// The node configuration fixes the caller's character set (CharacterSet
// CP437 or UTF8): the terminal probe leaves it alone.
bool kit_character_set_fixed();

// Looks for and reads the board's drop file; false when there is none.
bool kit_find_drop_file(DropInfo& info);
// The caller's data of a drop file into door_control (minutes cut by
// MaximumDoorTime).
void kit_apply_drop_info(const DropInfo& info);
// The line a drop file names: the DOOR32.SYS socket when it is one, else
// standard input and output.
std::unique_ptr<DoorLine> kit_open_line(const DropInfo* info);
// The node configuration's settings that come after door_init's defaults.
void kit_apply_held_back();
