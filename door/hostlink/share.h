// Files shared between nodes, and the daily visit ledger TAVR.DAT.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/file.h"

// Shared opens. On every node the file is opened exclusively; while another
// process holds it, the open is tried again every few tens of milliseconds,
// with door_service() between tries, for up to 20 seconds. Modes: "rt",
// "r+b", "a+t", "ab", "wb" (the 't' or 'b' picks text or binary). Returns a
// closed File on failure; *handle gets the descriptor or -1.
platform::File share_open_existing(const std::string& path, const char* mode, int* handle = nullptr);
platform::File share_open_append(const std::string& path, const char* mode, int* handle = nullptr);
platform::File share_open_create(const std::string& path, const char* mode, int* handle = nullptr);
void share_close(platform::File& file, int handle = -1);

// One record of the ledger: 41 bytes on disk.
struct TurnRecord {
  char name[37] = {};  // NUL-padded, byte 36 always 0
  int16_t day = 0;     // day of the month
  int16_t turns = 0;
};
constexpr size_t TURN_RECORD_SIZE = 41;
std::array<unsigned char, TURN_RECORD_SIZE> encode_turn_record(const TurnRecord& record);
TurnRecord decode_turn_record(const unsigned char* bytes);

// 1: the caller has no visit left today. 0: the visit may go on and has been
// counted.
int16_t check_turns();
