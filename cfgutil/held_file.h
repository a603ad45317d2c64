// A file the utility reads and then saves, held under its lock from the read
// to the save, so that another installer's change in between is never lost.
//
// Appends (the news announcement, Install's entry) are written in place
// through whatever the name points to. Rewrites (TAVR.CFG, Uninstall's
// menu) replace the file the name finally points to through a temporary
// beside it that takes the old file's owner, group and mode; where that
// cannot be done the file is rewritten in place. Either way the file stays
// its owner's and keeps its links.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace cfgutil {

struct HeldFile {
  enum class State {
    held,        // open, locked and read whole into `content`
    missing,     // no file under the name (nothing is open)
    unreadable,  // there, but cannot be opened (rights, a FIFO, a link
                 // another user planted, held by another past the wait)
                 // or read whole
  };
  State state = State::missing;
  std::string target;  // the name writes go to (case and links resolved)
  platform::File file;
  std::string content;
};

// Opens and locks `path` and reads it whole. `create`: a missing file is
// created empty (and held); otherwise it is reported as missing. A file
// renamed over while this call waited for its lock is opened again under
// its new name. A file created here by a run as root is given the owner and
// group of `owner_directory` ("" : the directory it is made in), as a
// rewrite keeps the old file's; where that fails it is unreadable (left
// empty, its failure reported by the caller).
HeldFile hold_file(const std::string& path, bool create, const std::string& owner_directory = "");

// Makes the held file hold `data` in place (Install's entry, the news
// announcement: the bytes before the change stay as they are). A failed
// write is cut back. False when nothing was saved; the file is then as it
// was. The lock is kept until the HeldFile is closed or destroyed.
bool save_in_place(HeldFile& held, std::string_view data);

// Replaces the held file by `data` through `temp_name` beside its target
// (see platform::replace_locked_file), or creates a missing file through
// the temporary. The temporary is never left behind. *status (may be null)
// tells which step failed and why.
bool save_replacing(HeldFile& held, std::string_view data, const char* temp_name,
                    platform::Status* status = nullptr);

}  // namespace cfgutil
