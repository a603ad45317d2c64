/*
 * Wraps getenv so that callers get a string of their own, never null.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

std::string environment_value(const char* name, bool* is_set) {
  const char* value = std::getenv(name);
  if (is_set) *is_set = value != nullptr;
  return value ? value : "";
}

}  // namespace platform
