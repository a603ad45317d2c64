// What the door loses without a word to the caller reaches the sysop's
// system log (the tests' sink in place of it): one line with the node, the
// file and why, once a visit for each file.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/hostlink/ledger.h"
#include "door/hostlink/news.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/visit.h"
#include "door/kit/door.h"
#include "platform/file.h"
#include "platform/system_log.h"
#include "tests/hostlink/fixture.h"

namespace {

class SysopLogTest : public HostlinkTest {
 protected:
  void SetUp() override {
    HostlinkTest::SetUp();
    platform::set_system_log_sink([this](const std::string& line) { logged.push_back(line); });
    visit.node_number = 3;
    start_kit();
    write_file("INFO.3", "12\r\n");  // player 12: NOTE.12
  }
  std::vector<std::string> logged;
};

void lose_news() { news_write("`9Rex`# found `@5`% bones"); }
void lose_visit() { check_turns(); }
void lose_note() { note_write("h", "t", "`W1", "`G0", "0"); }

TEST_F(SysopLogTest, EveryLossOnceAVisitWithNodeFileAndReason) {
  struct Case {
    const char* what;
    const char* file;
    bool held;  // held by another for the whole wait, else a directory in the way
    void (*lose)();
    const char* says;
  } cases[] = {
      {"news file in the way", "PWL.NWS", false, lose_news, "a news entry was not written"},
      {"ledger in the way", "TAVR.DAT", false, lose_visit,
       "the visit was not counted in the ledger"},
      {"ledger held", "TAVR.DAT", true, lose_visit, "the visit was not counted in the ledger"},
      {"note file in the way", "NOTE.12", false, lose_note, "a note was not written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    logged.clear();
    visit.losses_logged.clear();  // a visit of its own
    platform::File holder;
    if (c.held) {
      write_file(c.file, "");
      platform::Status status;
      holder =
          platform::File::open_locked(path(c.file), platform::Access::existing, false, &status);
      ASSERT_TRUE(status.ok()) << status.message();
    } else {
      std::filesystem::create_directory(dir / c.file);
    }
    c.lose();
    c.lose();  // the same file fails again in the same visit: no second line
    ASSERT_EQ(logged.size(), 1u);
    const std::string start = "node 3: " + std::string(c.says) + ": " + path(c.file) + ": ";
    EXPECT_EQ(logged[0].substr(0, start.size()), start) << logged[0];
    EXPECT_GT(logged[0].size(), start.size()) << "no reason given";
    if (c.held) {
      EXPECT_EQ(logged[0].substr(start.size()).rfind("held by another program", 0), 0u);
    }
    holder.close();
    std::filesystem::remove_all(dir / c.file);
  }
  // Nothing lost, nothing logged.
  logged.clear();
  visit.losses_logged.clear();
  lose_news();
  lose_visit();
  lose_note();
  EXPECT_TRUE(logged.empty()) << logged[0];
  EXPECT_FALSE(read_file("PWL.NWS").empty());
}

}  // namespace
