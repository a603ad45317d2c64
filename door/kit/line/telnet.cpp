/*
 * Splits a telnet byte stream into the caller's keys and the protocol's commands, and answers
 * option requests. telnet_receive drives it: each raw read goes through feed, which passes option
 * requests to negotiate, and the answers collected there are written back before keys are
 * returned. The parser's position is kept in the filter between calls, so a command cut in two by
 * a read carries on in the next; one filter therefore has to stay with one line.
 */
#include "door/kit/line/telnet.h"

#include <cstdint>

#include "platform/clock.h"

namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251;
constexpr unsigned char SB = 250, SE = 240;
constexpr unsigned char OPT_ECHO = 1, OPT_SGA = 3;
constexpr size_t kMaxSubnegotiation = 1024;

void send3(std::string& out, unsigned char verb, unsigned char option) {
  out += static_cast<char>(IAC);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

TelnetFilter::TelnetFilter(bool answer) : answer_(answer) {
  local_on_.set(OPT_ECHO);
  local_on_.set(OPT_SGA);
  remote_on_.set(OPT_SGA);
}

std::string TelnetFilter::opening() {
  std::string out;
  if (!answer_) return out;
  for (unsigned char option : {OPT_ECHO, OPT_SGA}) {
    send3(out, WILL, option);
    local_on_.set(option);
    // Lets negotiate tell a refusal of this offer from a later switch-off.
    offered_.set(option);
  }
  return out;
}

void TelnetFilter::feed(const char* data, size_t size, std::string& keys, std::string& replies) {
  for (size_t i = 0; i < size; ++i) {
    unsigned char b = static_cast<unsigned char>(data[i]);
    switch (state_) {
      case State::data:
        if (b == IAC) {
          state_ = State::command;
        } else {
          keys += static_cast<char>(b);
        }
        break;
      case State::command:
        state_ = State::data;
        if (b == IAC) {
          keys += static_cast<char>(IAC);
        } else if (b >= WILL) {
          // IAC was taken above, so b is 251 to 254 here. The verb is kept because its option byte
          // may come only with the next read.
          verb_ = b;
          state_ = State::option;
        } else if (b == SB) {
          state_ = State::sub;
          sub_size_ = 0;
        }
        break;  // other commands (NOP, GA, AYT...) carry nothing for the game
      case State::option:
        negotiate(verb_, b, replies);
        state_ = State::data;
        break;
      case State::sub:
        if (b == IAC) state_ = State::sub_command;
        // The 1025th byte is still dropped, but what follows it counts as keys again.
        if (++sub_size_ > kMaxSubnegotiation) state_ = State::data;
        break;
      case State::sub_command:
        // IAC SE ends it; IAC IAC is a data byte inside it.
        state_ = b == SE ? State::data : State::sub;
        break;
    }
  }
}

// After opening(), DO 1 finds ECHO in force and only clears the offer; a later DONT 1 is then
// answered with WONT 1. DONT 1 straight after the offer switches ECHO off silently, and a DO 1
// after that gets WONT 1.
void TelnetFilter::negotiate(unsigned char verb, unsigned char option, std::string& replies) {
  if (!answer_) return;
  switch (verb) {
    case DO:  // asks this end to take the option on: refused unless in force
      if (!local_on_[option]) send3(replies, WONT, option);
      offered_.reset(option);  // or agrees to the offer: no answer
      break;
    case DONT:  // a switch-off is always agreed; a refused offer needs no answer
      if (local_on_[option] && !offered_[option]) send3(replies, WONT, option);
      local_on_.reset(option);
      offered_.reset(option);
      break;
    case WILL:
      if (!remote_on_[option]) send3(replies, DONT, option);
      break;
    case WONT:
      if (remote_on_[option]) {
        remote_on_.reset(option);
        send3(replies, DONT, option);
      }
      break;
  }
}

std::string TelnetFilter::escape_output(const char* data, size_t size) {
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    out += data[i];
    if (static_cast<unsigned char>(data[i]) == IAC) out += static_cast<char>(IAC);
  }
  return out;
}

int telnet_receive(TelnetFilter& filter, char* buffer, size_t size, int timeout_ms,
                   const std::function<int(char*, size_t, int)>& read,
                   const std::function<bool(const char*, size_t)>& write) {
  const int64_t deadline = platform::clock().monotonic_ms() + timeout_ms;
  size_t taken = 0;
  for (;;) {
    if (taken >= kTelnetReceiveLimit) return 0;
    char raw[512];
    // Capped at the caller's size: each raw byte yields at most one key, so the keys of one read
    // fit in buffer.
    const int n = read(raw, size < sizeof raw ? size : sizeof raw, timeout_ms);
    if (n <= 0) return n;
    taken += static_cast<size_t>(n);
    std::string keys, replies;
    filter.feed(raw, static_cast<size_t>(n), keys, replies);
    if (!replies.empty() && !write(replies.data(), replies.size())) return -1;
    if (!keys.empty()) {
      keys.copy(buffer, keys.size());  // never more than was read
      return static_cast<int>(keys.size());
    }
    // With 500 ms asked and commands arriving after 200, the next read waits 300. Once the time is
    // used up, reads go on with a timeout of 0 until one brings nothing.
    if (timeout_ms > 0) {
      const int64_t left = deadline - platform::clock().monotonic_ms();
      timeout_ms = left > 0 ? static_cast<int>(left) : 0;
    }
  }
}
