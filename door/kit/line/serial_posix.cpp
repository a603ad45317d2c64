// Serial ports on Linux: a board hands the door a serial caller on standard
// input and output (its terminal), never as a DOOR32.SYS comm handle.
#include "door/kit/line/system.h"

namespace kitsys {

bool is_serial(int /*handle*/) { return false; }

std::unique_ptr<DoorLine> open_serial_line(int /*handle*/) { return nullptr; }

}  // namespace kitsys
