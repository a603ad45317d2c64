#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "door/kit/keys.h"
#include "door/kit/line/telnet.h"
#include "tests/kit/kit_fixture.h"

namespace {

constexpr int SEQ = DOOR_KEY_SEQUENCE;

// Feeds each read in turn, then lets a pending Esc time out.
std::vector<int> decode(const std::vector<std::string>& reads, bool utf8 = false) {
  KeyDecoder decoder;
  decoder.set_utf8(utf8);
  std::deque<int> keys;
  for (const std::string& r : reads) decoder.feed(r.data(), r.size(), keys);
  decoder.timeout(keys);
  return {keys.begin(), keys.end()};
}

TEST(KeyDecoder, OneKeyPerKeyPress) {
  struct Case {
    std::vector<std::string> reads;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {{"g\r\ng"}, {'g', 13, 'g'}},
      {{"g\r", "\ng"}, {'g', 13, 'g'}},  // CR LF split across reads
      {{std::string("\r\0", 2)}, {13}},  // CR NUL from a telnet client
      {{"\r", std::string("\0", 1)}, {13}},
      {{"\r\r"}, {13, 13}},
      {{"\n\n"}, {13, 13}},  // a cooked terminal's CR became LF
      {{"\x7F\b"}, {8, 8}},
      {{"\x1b[A", "x"}, {SEQ, 'x'}},   // arrow key
      {{"\x1b[", "1;5", "D"}, {SEQ}},  // split across reads
      {{"\x1bOP"}, {SEQ}},             // F1 as ESC O x
      {{"\x1b[15~q"}, {SEQ, 'q'}},
      {{"\x1b"}, {27}},  // a lone Esc once nothing follows
      {{"\x1bq"}, {27, 'q'}},
      {{"\x1b[12\r"}, {SEQ, 13}},  // a broken sequence gives way to Enter
      {{"\xE9"}, {0xE9}},
      // The terminal's cursor reports, however late, are no keys.
      {{"\x1b[12;40R"}, {}},
      {{"\x1b[1", "2;4", "0Rq"}, {'q'}},
      {{"x\x1b[5;80R\x1b[5;80R\x1b"}, {'x', 27}},
      {{"\x1b[12R", "\x1b[;5R", "\x1b[1;2;3R", "\x1b[?5;8R"}, {SEQ, SEQ, SEQ, SEQ}},
      {{"\x1b[1234567890;1234567890R"}, {SEQ}},  // wider than any screen
      // Nothing more came: an unfinished ESC [ sequence is no key press
      // (a terminal sends a key's sequence whole), an unfinished ESC O one is.
      {{"\x1b["}, {}},
      {{"x\x1b[12;4"}, {'x'}},
      {{"\x1bO"}, {SEQ}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& r : c.reads) shown += "[" + r + "]";
    EXPECT_EQ(decode(c.reads), c.keys) << shown;
  }
}

TEST(KeyDecoder, AUtf8CharacterIsOneKeyInCodePage437) {
  EXPECT_EQ(decode({"\xC3\xA9"}, true), std::vector<int>{0x82});  // e acute
  EXPECT_EQ(decode({"\xE2\x95", "\x90x"}, true), (std::vector<int>{0xCD, 'x'}));
  EXPECT_EQ(decode({"\xE2\x82\xAC"}, true), std::vector<int>{SEQ});  // euro: none
  EXPECT_EQ(decode({"\xC3q\xA9"}, true), (std::vector<int>{SEQ, 'q'}));
  EXPECT_EQ(decode({"\xC3\xA9"}, false), (std::vector<int>{0xC3, 0xA9}));
}

struct TelnetResult {
  std::string keys, replies;
};

TelnetResult telnet(bool answer, const std::vector<std::string>& reads) {
  TelnetFilter filter(answer);
  TelnetResult r;
  for (const std::string& read : reads) filter.feed(read.data(), read.size(), r.keys, r.replies);
  return r;
}

TEST(Telnet, CommandsAreTakenOutAcrossReads) {
  // IAC IAC, a negotiation split after IAC, a subnegotiation split in two.
  TelnetResult r = telnet(false, {"a\xFF\xFF"
                                  "b\xFF",
                                  "\xFB\x18"
                                  "c\xFF\xFA\x1F\x00",
                                  "\x50\xFF\xFF\xFF\xF0"
                                  "d\xFF\xF1"
                                  "e"});
  EXPECT_EQ(r.keys,
            "a\xFF"
            "bcde");
  EXPECT_EQ(r.replies, "") << "unanswered without the Telnet keyword";
  // A subnegotiation that never ends gives the keys back after 1 KB.
  EXPECT_EQ(telnet(false, {"\xFF\xFA\x18", std::string(1100, 'z') + "k"}).keys.back(), 'k');
}

TEST(Telnet, OptionsAreRefusedAndConfirmationsLeftUnanswered) {
  TelnetResult r = telnet(true, {"\xFF\xFB\x1F",    // WILL NAWS -> DONT NAWS
                                 "\xFF\xFD\x18",    // DO TTYPE -> WONT TTYPE
                                 "\xFF\xFD\x01",    // DO ECHO: in force already
                                 "\xFF\xFB\x03",    // WILL SGA: in force already
                                 "\xFF\xFC\x1F",    // WONT NAWS: confirms
                                 "\xFF\xFE\x01",    // DONT ECHO -> WONT ECHO (agreed)
                                 "\xFF\xFE\x01"});  // again: no answer
  EXPECT_EQ(r.replies, "\xFF\xFE\x1F\xFF\xFC\x18\xFF\xFC\x01");
  EXPECT_EQ(TelnetFilter::escape_output("a\xFF"
                                        "b",
                                        3),
            "a\xFF\xFF"
            "b");
}

// The door's offer of character mode: the client's agreement and its
// refusal both end the matter without an answer; a later switch-off of an
// agreed option is agreed to.
TEST(Telnet, TheOpeningOfferIsSettledWithoutALoop) {
  TelnetFilter filter(true);
  EXPECT_EQ(filter.opening(), "\xFF\xFB\x01\xFF\xFB\x03");  // WILL ECHO, WILL SGA
  std::string keys, replies;
  const std::string client =
      "\xFF\xFD\x01"   // DO ECHO: agreed
      "\xFF\xFE\x03"   // DONT SGA: refused, no answer
      "\xFF\xFD\x03"   // DO SGA now: not in force -> WONT
      "\xFF\xFE\x01";  // DONT ECHO after agreeing -> WONT
  filter.feed(client.data(), client.size(), keys, replies);
  EXPECT_EQ(replies, "\xFF\xFC\x03\xFF\xFC\x01");
  EXPECT_EQ(keys, "");
  EXPECT_EQ(TelnetFilter(false).opening(), "") << "no offer without the Telnet keyword";
}

// A line kept full of commands with no data byte: each call comes back
// after a bounded amount of input, whatever its timeout, and a key that
// follows the commands still comes through.
TEST(Telnet, AStreamOfCommandsAloneGivesEachCallBack) {
  for (int timeout_ms : {0, 100, -1}) {
    TelnetFilter filter(true);
    size_t fed = 0;
    std::string tail;
    auto read = [&](char* raw, size_t n, int) {
      if (!tail.empty()) {
        const size_t k = std::min(n, tail.size());
        tail.copy(raw, k);
        tail.erase(0, k);
        return static_cast<int>(k);
      }
      for (size_t i = 0; i + 1 < n; i += 2) raw[i] = '\xFF', raw[i + 1] = '\xF1';  // IAC NOP
      fed += n & ~size_t{1};
      return static_cast<int>(n & ~size_t{1});
    };
    auto write = [](const char*, size_t) { return true; };
    char keys[256];
    EXPECT_EQ(telnet_receive(filter, keys, sizeof keys, timeout_ms, read, write), 0) << timeout_ms;
    EXPECT_GE(fed, kTelnetReceiveLimit) << timeout_ms;
    EXPECT_LE(fed, kTelnetReceiveLimit + sizeof keys) << timeout_ms;
    tail = "\xFF\xF1k";
    EXPECT_EQ(telnet_receive(filter, keys, sizeof keys, timeout_ms, read, write), 1);
    EXPECT_EQ(keys[0], 'k');
  }
}

using KitInput = KitTest;

TEST_F(KitInput, KeysComeOneAtATimeAndTypedAheadKeysCanBeDropped) {
  start();
  line.input = "o\r\nq";
  EXPECT_EQ(door_get_key(true), 'o');
  EXPECT_EQ(door_get_key(true), 13);
  EXPECT_EQ(door_get_key(false), 'q');
  EXPECT_EQ(door_get_key(false), 0);
  line.input = "\x1b[B";
  EXPECT_EQ(door_get_key(true), SEQ);
  line.input = "\x1b";
  line.on_idle = [&](int timeout_ms) { clock.now_ms += timeout_ms; };  // the wait takes its time
  EXPECT_EQ(door_get_key(true), 27);
  line.on_idle = nullptr;
  line.input = "xyz";
  door_clear_keys();
  EXPECT_EQ(door_get_key(false), 0);
}

// A cursor report a slow link split in two, anywhere, its rest up to a
// second behind its ESC: still no key (a caller's key is never an unfinished
// ESC [ sequence, and a lone ESC waits as long). Past the second a lone Esc
// is a key and an unfinished sequence nothing, and what follows counts as
// it comes.
TEST_F(KitInput, ASplitCursorReportIsWaitedForAndDropped) {
  start();
  struct Case {
    const char* head;
    int gap_ms;
    const char* rest;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"\x1b[2", 200, "4;80Rq", {'q'}}, {"\x1b[24;8", 200, "0Rq", {'q'}},
      {"\x1b[", 200, "24;80Rq", {'q'}}, {"\x1b", 200, "[24;80Rq", {'q'}},
      {"\x1b", 900, "[24;80Rq", {'q'}}, {"\x1b[24;80", 900, "Rq", {'q'}},
      {"\x1b", 1100, "q", {27, 'q'}},   {"\x1b[24", 1100, "q", {'q'}},
  };
  for (const Case& c : cases) {
    const int64_t from = clock.now_ms;
    line.on_idle = [&](int timeout_ms) {
      clock.now_ms += timeout_ms;
      if (clock.now_ms - from >= c.gap_ms) line.input = c.rest;
    };
    line.input = c.head;
    std::vector<int> keys;
    while (keys.size() < c.keys.size()) keys.push_back(door_get_key(true));
    EXPECT_EQ(keys, c.keys) << c.head << " " << c.gap_ms << " ms";
    line.on_idle = nullptr;
    EXPECT_EQ(door_get_key(false), 0) << c.head << " " << c.gap_ms << " ms";
  }
}

}  // namespace
