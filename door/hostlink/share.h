// Files shared between nodes, and the daily visit ledger TAVR.DAT.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/file.h"

// Shared opens. On every node the file is opened exclusively (a whole-file
// lock taken right after the open, before anything is read or changed);
// while another process holds it, the open is tried again every few tens of
// milliseconds, with door_service() between tries once the kit session
// exists, for up to 20 seconds measured on platform::clock(). Any error other
// than "held by another" ends the attempt at once.
// Modes: "rt", "r+b", "a+t", "ab", "wb": 'b' picks binary, otherwise text.
// Returns a closed File on failure; *handle (when given) gets the descriptor
// or -1. The handle serves bookkeeping only: close through share_close.
//   share_open_existing: the file must exist. "rt" reads a file that may
//                        only be read under a shared lock; "r+" modes need
//                        write permission (never silently read-only).
//   share_open_append:   created when missing; every write goes to the end.
//   share_open_create:   created when missing, emptied once the lock is held.
platform::File share_open_existing(const std::string& path, const char* mode,
                                   int* handle = nullptr);
platform::File share_open_append(const std::string& path, const char* mode, int* handle = nullptr);
platform::File share_open_create(const std::string& path, const char* mode, int* handle = nullptr);
void share_close(platform::File& file, int handle = -1);
// A shared open for update that creates a missing file and never empties
// one: the file is created by an append open (which writes nothing), then
// opened as existing. Writes go where the caller seeks. For files that are
// read and changed in place under one lock (the ledger, the news file).
platform::File share_open_update(const std::string& path, const char* mode);

// How long a shared open waits for a held file, and the pause between tries.
constexpr int64_t SHARE_WAIT_LIMIT_MS = 20000;
constexpr int SHARE_RETRY_PAUSE_MS = 50;

// One record of the ledger: 41 bytes on disk, little-endian.
//   0  name[37]  NUL-padded, byte 36 always 0
//   37 day       int16, day of the month the record was written
//   39 turns     int16, visits used that day
struct TurnRecord {
  char name[37] = {};  // NUL-padded, byte 36 always 0
  int16_t day = 0;     // day of the month
  int16_t turns = 0;
};
constexpr size_t TURN_RECORD_SIZE = 41;
std::array<unsigned char, TURN_RECORD_SIZE> encode_turn_record(const TurnRecord& record);
// REQUIRES: bytes points at TURN_RECORD_SIZE bytes. Byte 36 of the name is
// forced to 0, so the name is always a terminated text.
TurnRecord decode_turn_record(const unsigned char* bytes);
// A record for `name` (cut at 36 bytes), today's `day` and one turn.
TurnRecord make_turn_record(const char* name, int16_t day);

// Names as the ledger compares them: up to the terminating NUL, letters a-z
// and A-Z equal to their other case, every other byte exactly.
bool ledger_names_match(const char* a, const char* b);

// 1: the caller has no visit left today. 0: the visit may go on and has been
// counted. The ledger (session.ledger_path) is held locked from its open to
// its last write, so nodes counting at the same moment never lose a count.
int16_t check_turns();
