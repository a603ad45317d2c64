/*
 * Supplies the POSIX default host directory, ending in the slash that appended file names need.
 */
#include "cfgutil/settings.h"

namespace cfgutil {

const char* const kDefaultHostDirectory = "/opt/pawlands/";

}  // namespace cfgutil
