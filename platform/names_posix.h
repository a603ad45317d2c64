// What the descriptor calls' opens (descriptor_posix.cpp) take from the calls
// on names (names_posix.cpp): a name is opened only as the spelling its
// directory has for it, with its links followed by the rule of
// resolve_links(). POSIX only.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/status.h"

namespace platform {

// What a name stands for in its directory: the spelling found there (the
// name as given when there is none) and, when found, its lstat.
struct Found {
  std::string name;
  bool exists = false;
  struct stat st {};
};

// One lstat when the name is there as given; otherwise the directory's
// spelling of it (DOS names are blind to case), looked up once.
Found find_name(const std::string& path);

// Follows the links from `found` (its lstat already made) to the name they
// end at, in *target (may be null); `path` is the name asked for, for the
// report of a loop. False with errno and *status (may be null) set when a
// link is refused (EACCES), unreadable or the chain too long (ELOOP).
bool follow_links(Found found, const std::string& path, std::string* target, Status* status);

}  // namespace platform
