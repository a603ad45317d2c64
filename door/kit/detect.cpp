#include "door/kit/door.h"
#include "door/kit/kit_state.h"

void door_detect_terminal(int /*flags*/) { kit_ensure_init(); }
