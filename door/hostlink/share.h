// Files shared between nodes: the exclusive open with its wait.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file.h"

// Shared opens. On every node the file is opened exclusively (a whole-file
// lock taken right after the open, before anything is read or changed);
// while another process holds it, the open is tried again every few tens of
// milliseconds, with door_service() between tries once the kit session
// exists, for up to 20 seconds measured on platform::clock(). Any error other
// than "held by another" ends the attempt at once.
// MAY END THE PROCESS: door_service() ends the visit when the caller hangs
// up, the time runs out or the sysop throws them out while the door waits,
// and then the open never returns. So does every call built on a shared open
// (check_turns, note_write, news_write, info_text and the INFO readers on
// it, meal_name).
// Modes: "rt", "r+b", "a+t", "ab", "wb": 'b' picks binary, otherwise text.
// Returns a closed File on failure; close through share_close.
//   share_open_existing: the file must exist. "rt" reads a file that may
//                        only be read under a shared lock; "r+" modes need
//                        write permission (never silently read-only).
//   share_open_append:   created when missing; every write goes to the end.
//   share_open_create:   created when missing, emptied once the lock is held.
platform::File share_open_existing(const std::string& path, const char* mode);
platform::File share_open_append(const std::string& path, const char* mode);
platform::File share_open_create(const std::string& path, const char* mode);
void share_close(platform::File& file);
// A shared open for update that creates a missing file and never empties
// one: the file is created by an append open (which writes nothing), then
// opened as existing. Writes go where the caller seeks. For files that are
// read and changed in place under one lock (the ledger, the news file).
// *why (may be null) tells why it did not open.
platform::File share_open_update(const std::string& path, const char* mode,
                                 platform::Status* why = nullptr);

// How long a shared open waits for a held file, and the pause between tries.
constexpr int64_t SHARE_WAIT_LIMIT_MS = platform::kHeldWaitMs;
constexpr int SHARE_RETRY_PAUSE_MS = platform::kHeldRetryMs;
