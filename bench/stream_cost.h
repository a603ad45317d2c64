// What a stream of bytes to the caller costs against the least it could
// cost: the stream is decoded as the caller's terminal reads it (ANSI or
// AVATAR), and every attribute sequence is weighed against the shortest one
// that makes the same change of attribute at the moment text shows it.
//
//   StreamCost c = measure_stream(visit_output, bench::Protocol::ansi);
//   c.ratio();  // 1.00 when no attribute byte is wasted
//
// The lower bound keeps every byte that is not an attribute sequence (text,
// line ends, cursor and erase codes, the terminal probe, AVATAR repeats) and
// adds, for each real change of attribute, the shortest sequence for it:
//   ANSI: one SGR from the old attribute to the new one, from the codes every
//         BBS terminal knows (0 reset, 1 bright, 5 blink, 30-37, 40-47). A
//         reset leaves the terminal's own default colours (which may be dark
//         on light), so a reset for a colour the door draws in is followed by
//         both colours; only a lone reset (the terminal handed back at the
//         end) may be written ESC [ m. When the old attribute is unknown (the
//         start) the sequence must reset.
//   AVATAR: ^V ^A <attr>, 3 bytes (^V ^B, 2 bytes, when only blink comes on;
//         2 more, ^V ^B, when the new attribute blinks).
// A change is real when the attribute in force differs from the one the
// last shown character had; the end of the stream counts as shown (the
// caller's terminal is left in that attribute).
#pragma once

#include <cstddef>
#include <string>

namespace bench {

enum class Protocol { ansi, avatar };

struct StreamCost {
  size_t total = 0;           // every byte
  size_t visible = 0;         // printable characters (space and code page 437 high half)
  size_t other = 0;           // control bytes and sequences that set no attribute
  size_t attr_bytes = 0;      // attribute sequences as sent
  size_t attr_sequences = 0;  // how many
  size_t changes = 0;         // real changes of attribute
  size_t bound_attr = 0;      // the shortest bytes for those changes
  size_t no_change = 0;       // sequences that left the attribute as it was, or that the
                              // next one replaced with no byte between (the final reset too)
  size_t superseded = 0;      // sequences replaced by another before anything showed
  size_t in_default = 0;      // characters shown in a default colour after a colour code

  size_t lower_bound() const { return visible + other + bound_attr; }
  double ratio() const {
    return lower_bound() ? static_cast<double>(total) / static_cast<double>(lower_bound()) : 0;
  }
};

StreamCost measure_stream(const std::string& bytes, Protocol protocol);

// Attribute bits beside the PC's: the colour is the terminal's own default
// (after a reset), not one the stream set.
constexpr int kDefaultForeground = 0x100;
constexpr int kDefaultBackground = 0x200;

// The length of the shortest sequence that changes the attribute from
// `from` (-1: unknown) to `to`; 0 when from == to. PC attributes: foreground
// bits 0-3, background 4-6, blink bit 7, and the two bits above.
size_t shortest_attribute(Protocol protocol, int from, int to);

}  // namespace bench
