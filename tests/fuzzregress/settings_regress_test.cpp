// What fuzzing found in the readers of TAVR.CFG.
#include <gtest/gtest.h>

#include <string>

#include "cfgutil/settings.h"
#include "door/hostlink/visit.h"
#include "door/session/settings.h"
#include "fuzz/fuzz_env.h"

namespace {

// A first line longer than the 125 characters read of it: the utility took
// the rest of that line for the visits per day and the visits line for the
// news, so keeping the settings wrote 0 visits and news 2 (off) back.
TEST(FuzzRegress, UtilityLongDirectoryLineShiftedTheSettings) {
  const std::string dir = "/" + std::string(140, 'd') + "/";
  for (const char* line_end : {"\r\n", "\n"}) {
    for (const std::string& rest : {std::string("2\r\n0\r\n"), std::string("3\r\n1\r\n")}) {
      const std::string text = dir + line_end + rest;
      SCOPED_TRACE(text);
      fuzz::write_file("TAVR.CFG", text);
      const cfgutil::Settings s = cfgutil::load_settings(fuzz::scratch_dir());
      EXPECT_EQ(s.host_directory, dir.substr(0, 125));
      EXPECT_EQ(s.turns_per_day, rest[0] - '0');
      EXPECT_EQ(s.news_enabled, rest[3] - '0');
      // What the utility writes back reads the same in the door.
      fuzz::reset_door();
      fuzz::write_file("TAVR.CFG", cfgutil::settings_text(s));
      ASSERT_EQ(read_settings(), 0);
      EXPECT_EQ(visit.turns_per_day, rest[0] - '0');
      EXPECT_EQ(visit.news_enabled, rest[3] - '0');
    }
  }
}

}  // namespace
