// A line for tests: records what the kit sends and feeds queued keys.
#pragma once

#include <functional>
#include <string>

#include "door/kit/line/line.h"

class FakeLine : public DoorLine {
 public:
  std::string sent;      // every byte the kit sent
  std::string input;     // bytes still to be received
  bool hung_up = false;  // once input runs out: -1 instead of a timeout
  bool dropped = false;  // the kit called hang_up()
  // As every real line: the kit gathers output and sends it before a wait,
  // a pause and at exit. false: every piece is sent as the kit composes it.
  bool buffer_output = true;
  // Called with the timeout when the kit waits and no input is queued; a test
  // moves its fake clock here (or queues more input) instead of sleeping.
  std::function<void(int timeout_ms)> on_idle;

  bool send(const char* data, size_t size) override {
    if (hung_up && input.empty()) return false;
    sent.append(data, size);
    return true;
  }
  int receive(char* buffer, size_t size, int timeout_ms) override {
    if (input.empty() && !hung_up && on_idle && timeout_ms != 0) on_idle(timeout_ms);
    if (input.empty()) return hung_up ? -1 : 0;
    size_t n = input.size() < size ? input.size() : size;
    input.copy(buffer, n);
    input.erase(0, n);
    return static_cast<int>(n);
  }
  void hang_up() override { dropped = true; }
  bool buffered() const override { return buffer_output; }
};
