/*
 * Supplies the Windows default host directory, ending in the backslash that appended file names
 * need.
 */
#include "cfgutil/settings.h"

namespace cfgutil {

const char* const kDefaultHostDirectory = "C:\\PAWLANDS\\";

}  // namespace cfgutil
