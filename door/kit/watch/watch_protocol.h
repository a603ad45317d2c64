// What a door and a watching sysop's tavrwatch say over the node's watch
// socket.
//
// Door to watcher: frames of one type byte, a 16-bit little-endian length
// and that many bytes:
//   'I' node number (2 bytes, little-endian), then the caller's name
//   'S' the caller's screen as it stands (ScreenModel::serialize), sent once
//       on attaching; the 'O' frames that follow apply to it
//   'O' bytes exactly as sent to the caller
//   'L' the status line: its attribute, 1 when a chat is on (else 0), then
//       the 80 characters
//   'X' the door takes no more watchers (kMaxWatchers are on): sent after
//       'I', then the door closes the connection
// Watcher to door: plain bytes. Outside a chat each is a command (H hang up,
// D drop to the board, + and - a minute more or less, C chat, in any case);
// in a chat every byte is the sysop's typing and Esc ends the chat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace watch {

constexpr char kInfo = 'I';
constexpr char kScreen = 'S';
constexpr char kOutput = 'O';
constexpr char kStatus = 'L';
constexpr char kFull = 'X';
constexpr size_t kMaxPayload = 0xFFFF;
// A C this soon after a chat's end starts no new chat: a watcher sending C
// and Esc over and over would have the caller's screen drawn again each
// time. tavrwatch sends no C within it either, or the keys after it would
// reach the door as commands.
constexpr int64_t kChatPauseMs = 1000;

// One frame; output longer than kMaxPayload is split into several.
std::string frame(char type, std::string_view payload);

// Cuts frames out of a byte stream as it arrives.
class FrameReader {
 public:
  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole frame: true and type/payload set, false when none is
  // complete yet.
  bool next(char& type, std::string& payload);

 private:
  std::string buffer_;
};

}  // namespace watch
