/*
 * Reads and sets the working directory through getcwd and chdir; a path over 4095 bytes reads as
 * "".
 */
#include <unistd.h>

#include "platform/directory.h"

namespace platform {

std::string current_directory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool change_directory(const std::string& path) { return chdir(path.c_str()) == 0; }

}  // namespace platform
