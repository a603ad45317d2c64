#include "platform/path.h"
