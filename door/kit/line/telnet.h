// The telnet protocol on an inherited socket.
#pragma once

#include <bitset>
#include <cstddef>
#include <functional>
#include <string>

// Separates the caller's keys from telnet commands, across reads: IAC IAC is
// one 0xFF byte; IAC with a command byte, an option negotiation
// (WILL/WONT/DO/DONT x) or a subnegotiation (IAC SB ... IAC SE) is dropped.
// A subnegotiation that runs past 1024 bytes without its end is given up, so
// a broken client cannot swallow every later key.
//
// With `answer` set (the socket is known to carry telnet) negotiations are
// answered: the door takes on no new option and lets the caller's terminal
// take on none, and a request that only confirms what is in force gets no
// answer (so two telnet ends never argue in a loop). In force at the start:
// the board has put the caller in character mode, so this end echoes and
// suppresses go-ahead, and the caller's end suppresses go-ahead.
//
// A client nobody has negotiated with (a bare line, a minimal launcher) is
// still in line mode: it echoes itself and sends keys only on Enter. So the
// door opens by offering character mode (opening()); the client's agreement
// then gets no answer, its refusal switches the option off without one.
class TelnetFilter {
 public:
  explicit TelnetFilter(bool answer);
  // IAC WILL ECHO, IAC WILL SGA: the request for character mode, to send
  // first (with `answer` only; "" otherwise).
  std::string opening();
  // Appends the caller's data bytes of `data` to `keys` and any answers to
  // send back to `replies`.
  void feed(const char* data, size_t size, std::string& keys, std::string& replies);

  // 0xFF doubled, as telnet sends a data byte 0xFF.
  static std::string escape_output(const char* data, size_t size);

 private:
  enum class State { data, command, option, sub, sub_command };
  void negotiate(unsigned char verb, unsigned char option, std::string& replies);

  bool answer_;
  State state_ = State::data;
  unsigned char verb_ = 0;
  size_t sub_size_ = 0;         // bytes of the subnegotiation so far
  std::bitset<256> local_on_;   // options this end has in force
  std::bitset<256> remote_on_;  // options the caller's end has in force
  std::bitset<256> offered_;    // options this end offered, not yet answered
};

// One receive of a telnet line: reads through `filter` until the caller's
// keys arrive, and copies at most `size` of them to `buffer`. `read` brings
// raw bytes within a timeout (> 0 their count, 0 nothing, -1 the line is
// gone); `write` sends the filter's answers. A read that brought only telnet
// commands is no key and no timeout: the wait goes on for what is left of
// timeout_ms, but for at most kTelnetReceiveLimit raw bytes, so that a line
// kept full of commands alone still gives the door back to its signals,
// clocks and the sysop's keys between calls. Returns the keys' count, 0 on
// timeout (or when the limit was reached without a key), -1 when the line
// is gone (or an answer could not be sent).
constexpr size_t kTelnetReceiveLimit = 4096;
int telnet_receive(TelnetFilter& filter, char* buffer, size_t size, int timeout_ms,
                   const std::function<int(char*, size_t, int)>& read,
                   const std::function<bool(const char*, size_t)>& write);
