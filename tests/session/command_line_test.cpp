// The host game's command line and the console texts before a visit.
#include "door/session/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kUsage = -100;  // no node argument: the usage text

int node_of(std::vector<const char*> argv) {
  const auto text = node_text(static_cast<int>(argv.size()), argv.data());
  return text ? node_number_from_text(*text) : kUsage;
}

TEST(CommandLineTest, NodeArguments) {
  struct Case {
    std::vector<const char*> argv;
    int node;
  } cases[] = {
      {{"TAVR.EXE", "/N:3"}, 3},
      {{"TAVR.EXE", "-n:3"}, 3},
      {{"TAVR.EXE", "xn:3"}, 3},
      {{"TAVR.EXE", "/N:3", "/N:5"}, 5},          // the last one wins
      {{"TAVR.EXE", "/N:3", "junk", "/X:9"}, 3},  // others are ignored
      {{"TAVR.EXE", "/N:0"}, 0},
      {{"TAVR.EXE", "/N:x"}, 0},  // no digits: local play
      {{"TAVR.EXE", "/N:"}, 0},
      {{"TAVR.EXE", "/N"}, 0},          // too short for a node text
      {{"TAVR.EXE", "/N: 7 \r\n"}, 7},  // blanks around the digits
      {{"TAVR.EXE", "/N:12abc"}, 12},
      {{"TAVR.EXE", "/N:250"}, 250},            // longer than "/N:" and two digits
      {{"TAVR.EXE", "/N:99999999999"}, 32767},  // held at the 16-bit limit, no wrap
      {{"TAVR.EXE", "/N:65536"}, 32767},        // would wrap to 0, a local visit
      {{"TAVR.EXE", "/N:-4"}, -4},
      {{"xnavr", "/X:1"}, 0},  // the program path counts too
      {{"TAVR.EXE", "3"}, kUsage},
      {{"TAVR.EXE", "N:3"}, kUsage},  // the second character decides
      {{"TAVR.EXE"}, kUsage},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const char* a : c.argv) shown += std::string(a) + " ";
    EXPECT_EQ(node_of(c.argv), c.node) << shown;
  }
}

TEST(CommandLineTest, ConsoleTextsByteForByte) {
  EXPECT_EQ(usage_text(),
            "\n\rMake sure that the command line is as follows:\n\r\n\r\n"
            "        TAVR.EXE /N:n\n\r\n\r\n"
            "Where \"n\" is the node number. \n\rCheck TAVR.DOC for more help.\n\r\n"
            "\n\r\n\rTry running TAVRCFG.EXE for easy installation!\n");
  EXPECT_EQ(error_text(), "\n\rError!\n\r\n");
}

}  // namespace
