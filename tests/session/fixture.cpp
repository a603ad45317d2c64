/*
 * Prepares one session test and cleans up after it: a temp directory, a visit on the fake clock
 * and line, and a local kit whose keys come from a string. SetUp must run before the file helpers,
 * which build their paths from dir. A test then runs scenes and checks what they sent or wrote.
 */
#include "tests/session/fixture.h"

#include <cstdio>
#include <fstream>
#include <random>

#include "door/hostlink/award.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "door/kit/line/line.h"
#include "tests/temp_dir.h"
#include "tests/visit_fixture.h"

void SessionTest::SetUp() {
  dir = test_support::make_temp_dir("tavr-session").string() + "/";
  test_support::begin_visit(dir, clock, line);
  visit.news_enabled = 0;
}

void SessionTest::TearDown() { test_support::end_visit(dir); }

void SessionTest::start_kit(const std::string& keys) {
  test_support::start_local_kit("Sam", true);
  clear_screen();
  line.input = keys;
  line.hung_up = false;
  line.on_idle = [this](int) { line.hung_up = true; };  // out of keys: the caller hangs up
}

void SessionTest::write_info(int level, long bones, int fleas, int staff) {
  std::string info = "7\r\n" + std::to_string(level) + "\r\n" + std::to_string(staff) +
                     "\r\n`$Biscuit\r\nSam\r\n0\r\n" + std::to_string(bones) + "\r\n";
  for (int line_number = 8; line_number <= 21; ++line_number) info += "0\r\n";
  info += std::to_string(fleas) + "\r\n";
  write_file("INFO.0", info);
}

std::string SessionTest::plain(const std::string& sent) {
  std::string out;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] != '\x1b') {
      out.push_back(sent[i]);
      continue;
    }
    if (i + 1 < sent.size() && sent[i + 1] == '[') {
      // Starts past the '[', which itself lies between '@' and '~' and would end the search at
      // once. An unfinished sequence drops the rest of the text.
      size_t end = i + 2;
      while (end < sent.size() && !(sent[end] >= '@' && sent[end] <= '~')) ++end;
      i = end;
    }
  }
  return out;
}

void SessionTest::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream(dir + name, std::ios::binary) << bytes;
}

std::string SessionTest::read_file(const std::string& name) const {
  std::ifstream in(dir + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
