/*
 * Packs payloads into type-and-length frames, and cuts such frames back out of bytes that arrive
 * in pieces of any size.
 */
#include "door/kit/watch/watch_protocol.h"

namespace watch {

std::string frame(char type, std::string_view payload) {
  std::string out;
  // The body runs before the test, so an empty payload still yields one frame, of length 0.
  do {
    const size_t n = payload.size() < kMaxPayload ? payload.size() : kMaxPayload;
    out += type;
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out.append(payload.substr(0, n));
    payload.remove_prefix(n);
  } while (!payload.empty());
  return out;
}

bool FrameReader::next(char& type, std::string& payload) {
  if (buffer_.size() < 3) return false;
  const size_t n = static_cast<uint8_t>(buffer_[1]) | (static_cast<uint8_t>(buffer_[2]) << 8);
  if (buffer_.size() < 3 + n) return false;
  type = buffer_[0];
  payload = buffer_.substr(3, n);
  buffer_.erase(0, 3 + n);
  return true;
}

}  // namespace watch
