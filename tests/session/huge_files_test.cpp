// The door's text files as a planted huge file: a sparse gigabyte after the
// lines the door uses (its last line without a line end, so that a reader
// skipping "the rest of the line" would run on to the end), or a sparse
// gigabyte of nothing. Each reader takes the same values as from the small
// file, and reads no further than its lines at full width and a margin.
#include <filesystem>
#include <functional>

#include "door/hostlink/info_file.h"
#include "door/hostlink/visit.h"
#include "door/kit/files/dropinfo.h"
#include "door/session/food.h"
#include "door/session/settings.h"
#include "tests/session/fixture.h"

namespace {

using HugeFilesTest = SessionTest;

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += part + "|";
  return out;
}

TEST_F(HugeFilesTest, AHugeSparseFileCostsNoMoreThanASmallOne) {
  struct Case {
    const char* name;
    std::string text;
    // What the reader made of the file, as one text to compare.
    std::function<std::string(platform::File&)> read;
  };
  const Case cases[] = {
      {"TAVR.CFG", "/opt/pawlands/\r\n3\r\n0",
       [](platform::File& file) {
         read_settings_from(file);
         return joined({visit.host_directory, std::to_string(visit.turns_per_day),
                        std::to_string(visit.news_enabled)});
       }},
      {"INFO.0", "7\r\n3\r\n0\r\n`$Biscuit\r\nSam\r\n0\r\n12000",
       [](platform::File& file) {
         info_keep_start_values_from(file);
         return joined(visit.info_at_start);
       }},
      {"PWL0.CFG", "Node 3\r\nSysopName Ann Sysop\r\n; the end",
       [](platform::File& file) {
         NodeConfig config;
         kitfiles::read_node_config_from(file, config);
         return joined({std::to_string(config.node), config.sysop_name});
       }},
      {"MEAL.DAT", "Bone Soup\r\n\r\nFlea Pie\r\n",
       [](platform::File& file) {
         const MealNames names = meal_names_from(file);
         return joined({names.begin(), names.end()});
       }},
  };
  constexpr uintmax_t kGigabyte = uintmax_t{1} << 30;
  constexpr int64_t kMostRead = 128 * 1024;  // the node file: 256 lines of 257 and a margin
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(c.name, c.text);
    platform::File small = platform::File::open(path(c.name), "rt");
    ASSERT_TRUE(small.is_open());
    const std::string expected = c.read(small);
    small.close();
    for (const bool empty : {false, true}) {
      SCOPED_TRACE(empty ? "a gigabyte of nothing" : "the lines, then a gigabyte");
      write_file(c.name, empty ? "" : c.text);
      std::filesystem::resize_file(path(c.name), kGigabyte);
      platform::File huge = platform::File::open(path(c.name), "rt");
      ASSERT_TRUE(huge.is_open());
      const std::string got = c.read(huge);
      if (!empty) {
        EXPECT_EQ(got, expected);
      }
      EXPECT_LT(huge.tell(), kMostRead);
    }
    std::filesystem::remove(path(c.name));
  }
}

}  // namespace
