// Between the save through a temporary (replace.cpp: its steps, once) and
// each system's calls under it (replace_posix.cpp, replace_win32.cpp). Each
// call returns 0 or the system's error unless it says otherwise.
#pragma once

#include <string>

namespace platform::replace_system {

// The error of an exclusive create that found the name taken.
extern const int kExists;

// The running process's number, for a temporary's name of its own.
unsigned long process_id();

// Creates `name` anew, open for writing (never through an existing name or
// a link); *fd the descriptor.
int create_new(const std::string& name, int* fd);

// Whether something (a file, a link, a directory) stands at `name`; links
// are not followed.
bool exists(const std::string& name);
int remove(const std::string& name);
// As remove(), for the temporary an earlier run left: on Windows a
// directory in its place is refused and a read-only one removed all the same.
int remove_leftover(const std::string& name);

// How a file held open (and locked) is saved on this system.
enum class HeldSave {
  through_temporary,        // a temporary renamed over it, the lock kept
  in_place,                 // rewritten through its own descriptor
  in_place_after_leftover,  // the same, a leftover temporary removed first
};
// POSIX: through a temporary unless the file has other hard links (or
// cannot be examined). Windows: always in place, since a file held deny-all
// cannot be renamed over.
HeldSave held_save(int held_fd);
// Whether a failed create of the temporary means a directory we may not
// write (the held file is then rewritten in place) rather than a fault.
bool refused(int err);
// Gives the temporary `fd` the owner, group and mode of the held file
// `held_fd`; false when they cannot be given.
bool take_identity(int fd, int held_fd);
// Gives the temporary `fd` the mode of the file `target`, when there is one
// (on Windows its attributes are kept by rename_over() instead).
int take_mode(int fd, const std::string& target);

// Closes the temporary, with the error a late write-back reports.
int close(int fd);
// Puts the written temporary `temp` in the place of `target` in one step
// (Windows: ReplaceFileW keeps an old file's security, and its attributes
// are kept).
int rename_over(const std::string& temp, const std::string& target);
// Syncs the directory of `path`, so the rename itself is on the disk; best
// effort (nothing to do on Windows).
void sync_directory(const std::string& path);

}  // namespace platform::replace_system
