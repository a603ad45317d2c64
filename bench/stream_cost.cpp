#include "bench/stream_cost.h"

#include <algorithm>

namespace bench {

namespace {

constexpr int kBright = 0x08;
constexpr int kBlink = 0x80;
constexpr int kGreyOnBlack = 0x07;
constexpr int kTerminalDefault = kGreyOnBlack | kDefaultForeground | kDefaultBackground;
constexpr int kAvatarClearAttribute = 0x03;  // AVATAR's form feed leaves cyan on black
constexpr char kEsc = '\x1b';
constexpr char kAvatarCommand = '\x16';
constexpr char kAvatarRepeat = '\x19';

// ANSI colour numbers (red 1, green 2, yellow 3, blue 4...) to PC ones.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool default_fg(int a) { return (a & kDefaultForeground) != 0; }
bool default_bg(int a) { return (a & kDefaultBackground) != 0; }

// SGR parameters that take `base` to `to` without a reset: their count and
// the characters they need; false when no such parameters exist (bright or
// blink must go, or a colour must go back to the terminal's default, which
// takes a reset among the codes every terminal knows).
bool sgr_parts(int base, int to, size_t& count, size_t& chars) {
  count = chars = 0;
  if ((base & kBright) && !(to & kBright)) return false;
  if ((base & kBlink) && !(to & kBlink)) return false;
  if ((default_fg(to) && !default_fg(base)) || (default_bg(to) && !default_bg(base))) return false;
  auto add = [&](size_t size) { ++count, chars += size; };
  if ((to & kBright) && !(base & kBright)) add(1);
  if ((to & kBlink) && !(base & kBlink)) add(1);
  if (!default_fg(to) && (default_fg(base) || (to & 7) != (base & 7))) add(2);
  if (!default_bg(to) && (default_bg(base) || ((to >> 4) & 7) != ((base >> 4) & 7))) add(2);
  return true;
}

size_t shortest_sgr(int from, int to) {
  size_t count = 0, chars = 0;
  size_t best = SIZE_MAX;
  if (from >= 0 && sgr_parts(from, to, count, chars)) {
    best = 3 + chars + (count - 1);  // ESC [ ... m, parts joined by ';'
  }
  sgr_parts(kTerminalDefault, to, count, chars);
  const size_t reset = count == 0 ? 3 : 3 + 1 + chars + count;  // ESC [ m, or ESC [ 0 ; ... m
  return std::min(best, reset);
}

size_t shortest_avatar(int from, int to) {
  if (from >= 0 && to == (from | kBlink)) return 2;  // ^V ^B
  return 3 + ((to & kBlink) ? 2 : 0);
}

// Decodes a stream and keeps the account.
class Decoder {
 public:
  Decoder(const std::string& bytes, Protocol protocol) : in_(bytes), protocol_(protocol) {}

  StreamCost run() {
    cost_.total = in_.size();
    while (at_ < in_.size()) step();
    shown();  // the caller's terminal is left in the attribute in force
    return cost_;
  }

 private:
  // One byte or sequence; an attribute sequence right after another (no
  // byte between) makes the one before a change of nothing.
  void step() {
    const size_t sequences = cost_.attr_sequences;
    token();
    if (cost_.attr_sequences == sequences) last_set_ = LastSet::none;
  }

  void token() {
    const char c = in_[at_];
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == kEsc) return escape();
    if (protocol_ == Protocol::avatar && c == kAvatarCommand) return avatar_command();
    if (protocol_ == Protocol::avatar && c == kAvatarRepeat) {
      const size_t size = std::min<size_t>(3, in_.size() - at_);
      shown();
      cost_.visible += size;
      at_ += size;
      return;
    }
    if (protocol_ == Protocol::avatar && c == '\f') {
      // Clears the screen and sets its own attribute: nothing to send for it.
      current_ = shown_ = kAvatarClearAttribute;
      pending_ = 0;
      ++cost_.other, ++at_;
      return;
    }
    ++at_;
    if (u < 0x20) {
      ++cost_.other;
    } else {
      shown();
      ++cost_.visible;
      if (current_ >= 0 && (default_fg(current_) || default_bg(current_))) ++cost_.in_default;
    }
  }

  // ESC [ parameters intermediates final; a sequence cut short ends before
  // the byte that does not fit.
  void escape() {
    const size_t start = at_++;
    if (at_ >= in_.size() || in_[at_] != '[') {
      if (at_ < in_.size()) ++at_;
      cost_.other += at_ - start;
      return;
    }
    ++at_;
    const size_t params = at_;
    while (at_ < in_.size() && in_[at_] >= 0x30 && in_[at_] <= 0x3F) ++at_;
    const size_t params_end = at_;
    while (at_ < in_.size() && in_[at_] >= 0x20 && in_[at_] <= 0x2F) ++at_;
    char final = 0;
    if (at_ < in_.size() && in_[at_] >= 0x40 && in_[at_] <= 0x7E) final = in_[at_++];
    if (final == 'm' && params_end == at_ - 1) {
      set_attribute(sgr(in_.substr(params, params_end - params)), at_ - start);
      return;
    }
    if (final == 'J' || final == 'K') shown();  // erasing paints the background
    cost_.other += at_ - start;
  }

  // The attribute after an SGR with these parameters ("" and empty ones are 0).
  int sgr(const std::string& params) const {
    int a = current_ < 0 ? kTerminalDefault : current_;
    size_t i = 0;
    for (;;) {
      int n = 0;
      while (i < params.size() && params[i] != ';') n = n * 10 + (params[i++] - '0');
      a = sgr_one(a, n);
      if (i >= params.size()) return a;
      ++i;  // the ';'
    }
  }

  static int sgr_one(int a, int n) {
    if (n == 0) return kTerminalDefault;
    if (n == 1) return a | kBright;
    if (n == 5) return a | kBlink;
    if (n == 22) return a & ~kBright;
    if (n == 25) return a & ~kBlink;
    if (n >= 30 && n <= 37) return (a & ~7 & ~kDefaultForeground) | kPcColour[n - 30];
    if (n == 39) return (a & ~7) | 7 | kDefaultForeground;
    if (n >= 40 && n <= 47) return (a & ~0x70 & ~kDefaultBackground) | (kPcColour[n - 40] << 4);
    if (n == 49) return (a & ~0x70) | kDefaultBackground;
    return a;
  }

  void avatar_command() {
    const size_t start = at_;
    const char command = at_ + 1 < in_.size() ? in_[at_ + 1] : 0;
    if (command == '\x01' && at_ + 2 < in_.size()) {
      at_ += 3;
      set_attribute(static_cast<unsigned char>(in_[start + 2]), 3);
      return;
    }
    if (command == '\x02') {
      // ^V ^A attr ^V ^B is how AVATAR sets a blinking attribute: one change.
      if (last_set_ == LastSet::change) last_set_ = LastSet::none;
      at_ += 2;
      set_attribute((current_ < 0 ? kGreyOnBlack : current_ & 0xFF) | kBlink, 2);
      return;
    }
    at_ = std::min(in_.size(), at_ + (command == '\x08' ? 4 : 2));
    if (command == '\x07') shown();  // clear to the end of the line
    cost_.other += at_ - start;
  }

  void set_attribute(int to, size_t size) {
    ++cost_.attr_sequences;
    cost_.attr_bytes += size;
    if (last_set_ == LastSet::change) ++cost_.no_change;  // replaced before any byte followed
    last_set_ = to == current_ ? LastSet::counted : LastSet::change;
    if (to == current_) {
      ++cost_.no_change;
      return;
    }
    current_ = to;
    ++pending_;
  }

  // Something shows in the attribute in force.
  void shown() {
    if (pending_ == 0) return;
    if (current_ != shown_) {
      ++cost_.changes;
      cost_.bound_attr += shortest_attribute(protocol_, shown_, current_);
      cost_.superseded += pending_ - 1;
      shown_ = current_;
    } else {
      cost_.superseded += pending_;
    }
    pending_ = 0;
  }

  const std::string& in_;
  Protocol protocol_;
  size_t at_ = 0;
  int current_ = -1;    // the terminal's attribute; -1 before any was set
  int shown_ = -1;      // the attribute of the last thing shown
  size_t pending_ = 0;  // sequences that changed the attribute since then
  // What the token before was: no attribute sequence, one that changed the
  // attribute, or one already counted as changing nothing.
  enum class LastSet { none, change, counted };
  LastSet last_set_ = LastSet::none;
  StreamCost cost_;
};

}  // namespace

size_t shortest_attribute(Protocol protocol, int from, int to) {
  if (from == to) return 0;
  return protocol == Protocol::ansi ? shortest_sgr(from, to) : shortest_avatar(from, to);
}

StreamCost measure_stream(const std::string& bytes, Protocol protocol) {
  return Decoder(bytes, protocol).run();
}

}  // namespace bench
