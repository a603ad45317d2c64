/*
 * Runs host-link tests on a fake line and clock in a temp directory, and turns the bytes sent into
 * text with colour markers. SetUp() begins the visit, start_kit() then starts the session, and
 * fresh_screen() leaves a known colour and no output. screen_of() walks the bytes and tracks the
 * attribute through apply_sgr(), so different sequences for the same colour compare equal.
 */
#include "tests/hostlink/fixture.h"

#include <fstream>
#include <random>
#include <sstream>

#include "door/hostlink/award.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/kit/kit_state.h"
#include "door/kit/line/line.h"
#include "tests/temp_dir.h"
#include "tests/visit_fixture.h"

namespace {

// ANSI and PC colours swap the red and blue bits: ANSI 1 (red) is PC 4, and ANSI 3 (yellow) is PC
// 6.
int pc_colour_of_ansi(int ansi) {
  constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[ansi];
}

// The attribute after one SGR sequence's parameters.
int apply_sgr(int attribute, const std::string& params) {
  std::stringstream in(params);
  std::string item;
  bool any = false;
  while (std::getline(in, item, ';')) {
    any = true;
    // An empty parameter counts as 0, a reset. From any attribute, "0;1;33" goes through 07 and 0F
    // to 0E.
    const int p = item.empty() ? 0 : std::stoi(item);
    if (p == 0)
      attribute = 0x07;
    else if (p == 1)
      attribute |= 0x08;
    else if (p == 22)
      attribute &= ~0x08;
    else if (p == 5)
      attribute |= 0x80;
    else if (p == 25)
      attribute &= ~0x80;
    else if (p >= 30 && p <= 37)
      attribute = (attribute & ~0x07) | pc_colour_of_ansi(p - 30);
    else if (p >= 40 && p <= 47)
      attribute = (attribute & ~0x70) | (pc_colour_of_ansi(p - 40) << 4);
  }
  return any ? attribute : 0x07;
}

}  // namespace

std::string attr(int attribute) {
  char text[8];
  std::snprintf(text, sizeof text, "{%02X}", attribute);
  return text;
}

std::string sample_info() { return "12\r\n3\r\n0\r\n`4Rex\r\nrex\r\n1\r\n12000\r\n"; }

void HostlinkTest::SetUp() {
  dir = test_support::make_temp_dir("tavr-hostlink");
  test_support::begin_visit(dir.string() + "/", clock, line);
}

void HostlinkTest::TearDown() { test_support::end_visit(dir); }

void HostlinkTest::start_kit(bool ansi) {
  copy_field(door_control.program_notice, "(c) The TAVR team");
  test_support::start_local_kit("Rex", ansi);
  fresh_screen();
}

void HostlinkTest::fresh_screen() {
  door_set_attribute(0x07);
  // The blank makes the kit send the colour, which it otherwise holds until text follows.
  door_display(" ");
  clear_sent();
}

void HostlinkTest::clear_sent() {
  // Flush first, or text still held would reach line.sent after the clearing.
  kit_flush();
  line.sent.clear();
}

std::string HostlinkTest::composed() const { return line.sent + kit().out; }

std::string HostlinkTest::screen_of(const std::string& s) {
  std::string out;
  // -1 matches no attribute, so the first colour sequence is marked even when it sets 07.
  int shown = -1, attribute = 0x07;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\x1b' || i + 1 >= s.size() || s[i + 1] != '[') {
      out.push_back(s[i]);
      continue;
    }
    size_t end = i + 2;
    while (end < s.size() && !(s[end] >= '@' && s[end] <= '~')) ++end;
    // A sequence cut off by the end of the text is dropped.
    if (end >= s.size()) break;
    if (s[end] == 'm') {
      attribute = apply_sgr(attribute, s.substr(i + 2, end - i - 2));
      if (attribute != shown) out += attr(attribute);
      shown = attribute;
    } else {
      out += std::string("{") + s[end] + "}";
    }
    // The loop's ++i then steps past the final letter.
    i = end;
  }
  return out;
}

void HostlinkTest::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string HostlinkTest::read_file(const std::string& name) const {
  std::ifstream in(dir / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
