// The kinds of codes a caller's terminal takes. Below the kit's API: the
// encoders, the watch's model of the caller's screen and the line's console
// all speak of them without the control block.
#pragma once

#include <cstdint>

enum class DoorTerminal : uint8_t { ascii, ansi, avatar, rip };
