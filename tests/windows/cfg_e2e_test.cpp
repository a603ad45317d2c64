// TAVRCFG.EXE for Windows under Wine on a pseudo-terminal: Wine's console
// turns the program's console output into terminal output and the
// terminal's keys into key events (with their scan codes), so the same
// harness reads the utility's screens as on Linux.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/windows/windows_board.h"

namespace winboard {
namespace {

const std::string kMenuPrompt = "Make a Selection [C,I,U,Q]:";
const std::string kTitleLine = "`$Grumbleby's Bar & Grill";
const std::string kLaunch = "`@NEWS FLASH: `!Grumbleby's Bar & Grill is now ONLINE!\r\n" +
                            std::string(28, ' ') + "`@---`$:`@---`$:`@---`$\r\n";

class Utility {
 public:
  Utility() {
    const std::string bin = windows_bin();
    if (bin.empty() || dir.path().empty()) return;
    std::filesystem::create_directory(dir.file("door"));
    std::filesystem::create_directory(dir.file("host"));
    ok_ = !dir.install(bin + "TAVRCFG.EXE", "door/TAVRCFG.EXE").empty() &&
          dir.write_file("door/TAVR.EXE", "dummy") && dir.write_file("host/PWL.EXE", "dummy");
  }
  bool ok() const { return ok_; }
  void start() {
    harness::Options options = wine_options({dir.file("door/TAVRCFG.EXE")}, dir.path());
    t = std::make_unique<harness::Terminal>(options);
  }
  // Sends keys, then waits until `text` is on the screen.
  ::testing::AssertionResult send_then(const std::string& keys, const std::string& text) {
    if (!keys.empty() && !t->send(keys)) return ::testing::AssertionFailure() << "line closed";
    if (t->wait_for_text(text, kWaitMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << text << "\"; screen:\n" << t->screen_text();
  }

  harness::TestDir dir;
  std::unique_ptr<harness::Terminal> t;

 private:
  bool ok_ = false;
};

TEST(WindowsUtility, StartConfigureInstallUninstall) {
  if (windows_bin().empty()) GTEST_SKIP() << "TAVR_WINDOWS_BIN is not set (make test-windows)";
  Utility u;
  ASSERT_TRUE(u.ok());
  u.start();
  harness::Terminal& t = *u.t;
  ASSERT_TRUE(u.send_then("", "Pawlands should be OFFLINE!  Do you want to continue? [Y/n]"));
  EXPECT_EQ(t.row_text(6), std::string(15, ' ') + "Configuration Utility v.2.00");
  EXPECT_EQ(t.row_text(11), "       Pawlands should be OFFLINE!  Do you want to continue? [Y/n]");
  ASSERT_TRUE(u.send_then("y", kMenuPrompt));
  EXPECT_EQ(t.row_text(9), "    (C)onfigure Grumbleby's Bar & Grill  <--- DO FIRST!!");
  EXPECT_EQ(t.row_text(15), "    Make a Selection [C,I,U,Q]:");

  // F9 (scan code 67, "C") starts Configure; the Windows default folder.
  ASSERT_TRUE(u.send_then("\x1b[20~", "New Directory: "));
  EXPECT_EQ(t.row_text(14), "Current Setting: C:\\PAWLANDS\\");
  // A field edit: typed, Home, Del, retyped; the trailing '\' is added.
  const std::string host = wine_path(u.dir.file("host"));
  ASSERT_TRUE(u.send_then("X" + host + "\x1bOH\x1b[3~\r",
                          "Do you want to use the default settings? [Y/n]"));
  ASSERT_TRUE(u.send_then("n", "New Number of Turns: "));
  ASSERT_TRUE(u.send_then("3\r", "Choose [Y/n]:"));
  ASSERT_TRUE(u.send_then("n", kMenuPrompt));
  EXPECT_EQ(u.dir.read_file("door/TAVR.CFG"), host + "\\\r\n3\r\n0\r\n");

  // Page Up (scan code 73, "I") installs, and announces it.
  ASSERT_TRUE(u.send_then("\x1b[5~", "with the IGM installed in it? [Y/n]"));
  ASSERT_TRUE(u.send_then("y", "Would you like to announce it in the Daily Herald [Y\\n]?:"));
  ASSERT_TRUE(u.send_then("y", kMenuPrompt));
  const std::string entry = wine_path(u.dir.file("door/")) + "TAVR.EXE /N:*\r\n" + kTitleLine;
  EXPECT_EQ(u.dir.read_file("host/3RDPARTY.MNU"), entry);
  EXPECT_EQ(u.dir.read_file("host/PWL.NWS"), kLaunch);

  ASSERT_TRUE(u.send_then("u", "Are you sure? [Y/n]"));
  ASSERT_TRUE(u.send_then("y", "Unistall of Grumbleby's Bar & Grill finished!"));
  ASSERT_TRUE(u.send_then("", kMenuPrompt));
  EXPECT_EQ(u.dir.read_file("host/3RDPARTY.MNU"), "");
  EXPECT_FALSE(u.dir.exists("host/3RDPARTY.!!!"));

  ASSERT_TRUE(u.send_then("q", "Thank you for trying  Grumbleby's Bar & Grill!"));
  EXPECT_EQ(t.wait_exit(kWaitMs), 0);
}

}  // namespace
}  // namespace winboard
