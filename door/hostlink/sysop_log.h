// What the door loses without a word to the caller (a news entry it could
// not write, a visit the ledger could not count, a note that did not reach
// the host game), told to the sysop: one line in the system log
// (platform/system_log.h), "node <n>: <what>: <file>: <why>". Once a visit
// for each file: a file that fails again, or byte after byte, adds nothing.
#pragma once

#include <string>

#include "platform/status.h"

void log_loss(const std::string& what, const platform::Status& why);
