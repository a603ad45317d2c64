#include "platform/terminal.h"

namespace platform {

void enable_ansi_output() {}

}  // namespace platform
