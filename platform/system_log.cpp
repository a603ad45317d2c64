/*
 * Routes each line to the installed sink, or without one to the per-OS writer at the chosen place.
 */
#include "platform/system_log.h"

namespace platform {
namespace {

std::function<void(const std::string&)>& sink() {
  // Built on first use, so a call during another file's static initialisation finds it ready.
  static std::function<void(const std::string&)> installed;
  return installed;
}

std::string& place() {
  static std::string chosen;
  return chosen;
}

}  // namespace

void system_log(const std::string& line) {
  if (sink()) {
    sink()(line);
  } else {
    // The default is looked up anew for each line while the place is empty.
    system_log_write(place().empty() ? system_log_default_place() : place(), line);
  }
}

void set_system_log_sink(std::function<void(const std::string&)> s) { sink() = std::move(s); }

void set_system_log_place(const std::string& p) { place() = p; }

}  // namespace platform
