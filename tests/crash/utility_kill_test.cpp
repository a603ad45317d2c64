// TAVRCFG.EXE killed with SIGKILL while it saves TAVR.CFG (Configure) or
// rewrites 3RDPARTY.MNU (Uninstall): each file is afterwards the old one or
// the new one, byte for byte, never a mixture or a part.
//
// The utility is driven on a pseudo-terminal to the key that starts the
// save; the kill follows that key after a random delay (seeded: see
// crash_config.h). TAVR_CRASH=full runs 200 kills of each kind instead of 24.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>

#include "tests/crash/crash_config.h"
#include "tests/harness/terminal.h"
#include "tests/soak/host_game.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWait = 10000;
const std::string kMenuPrompt = "Make a Selection [C,I,U,Q]: ";
const std::string kEntryTitle = "`$Grumbleby's Bar & Grill";

struct Utility {
  harness::TestDir dir;
  std::string door, host, other;  // folders, each ending in '/'
  std::string exe;

  Utility() {
    door = dir.path() + "door/";
    host = dir.path() + "host/";
    other = dir.path() + "other/";
    for (const std::string& d : {door, host, other}) fs::create_directory(d);
    std::unique_lock<std::shared_mutex> copying(soak::program_copy_lock());
    exe = dir.install(harness::program("TAVRCFG.EXE"), "door/TAVRCFG.EXE");
    copying.unlock();
    dir.write_file("door/TAVR.EXE", "dummy");
    dir.write_file("host/PWL.EXE", "dummy");
    dir.write_file("other/PWL.EXE", "dummy");
    dir.write_file("door/TAVR.CFG", host + "\r\n2\r\n1\r\n");
  }
};

// Starts the utility and brings it to its main menu.
bool to_menu(harness::Terminal& t) {
  if (!t.wait_for_bytes("[Y/n] ", kWait)) return false;
  const size_t mark = t.raw().size();
  return t.send("y") && t.wait_for_bytes(kMenuPrompt, kWait, mark);
}

bool send_then(harness::Terminal& t, const std::string& keys, const std::string& bytes) {
  const size_t mark = t.raw().size();
  return t.send(keys) && t.wait_for_bytes(bytes, kWait, mark);
}

void kill_after(harness::Terminal& t, const std::string& key, int64_t delay_us) {
  const int64_t start = soak::now_us();
  t.send(key);
  while (soak::now_us() - start < delay_us) {
  }
  t.signal(SIGKILL);
  t.wait_exit(kWait);
}

struct Tally {
  int old_file = 0, new_file = 0;
  int leftovers = 0;  // temporary files a kill left beside the file
};

// Files in `dir` besides the ones named.
int others_in(const std::string& dir, const std::vector<std::string>& names) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(names.begin(), names.end(), name) == names.end()) ++n;
  }
  return n;
}

// The utility on a pseudo-terminal, started in the folder above its own.
class Started {
 public:
  explicit Started(const Utility& u) : t_(start(u)) {}
  harness::Terminal& operator*() { return *t_; }

 private:
  static std::unique_ptr<harness::Terminal> start(const Utility& u) {
    std::shared_lock<std::shared_mutex> starting(soak::program_copy_lock());
    return std::make_unique<harness::Terminal>(harness::Options({u.exe}, u.dir.path()));
  }
  std::unique_ptr<harness::Terminal> t_;
};

// Configure with a new host directory, settings kept: the Y at "use the
// default settings?" saves TAVR.CFG at once.
void configure_once(int64_t delay_us, Tally& tally) {
  Utility u;
  const std::string old_cfg = u.dir.read_file("door/TAVR.CFG");
  const std::string new_cfg = u.other + "\r\n2\r\n1\r\n";
  Started started(u);
  harness::Terminal& t = *started;
  ASSERT_TRUE(to_menu(t)) << t.screen_text();
  ASSERT_TRUE(send_then(t, "c", "New Directory: ")) << t.screen_text();
  ASSERT_TRUE(send_then(t, u.other + "\r", "[Y/n] ")) << t.screen_text();
  kill_after(t, "y", delay_us);
  tally.leftovers += others_in(u.door, {"TAVRCFG.EXE", "TAVR.EXE", "TAVR.CFG"});
  const std::string now = u.dir.read_file("door/TAVR.CFG");
  if (now == old_cfg)
    ++tally.old_file;
  else if (now == new_cfg)
    ++tally.new_file;
  else
    ADD_FAILURE() << "TAVR.CFG after a kill " << delay_us << " us in: \"" << now << "\"";
}

// Uninstall from a large menu file (other modules' entries around ours), so
// the rewrite takes long enough to be caught part-way.
void uninstall_once(int64_t delay_us, Tally& tally) {
  Utility u;
  std::string before, after;
  for (int n = 0; n < 3000; ++n) {
    before += "/pw/MOD" + std::to_string(n) + ".EXE /N:*\r\n`#Module number " + std::to_string(n) +
              "\r\n";
  }
  after = "/pw/LAST.EXE /N:*\r\n`!Last module\r\n";
  const std::string old_menu = before + u.door + "TAVR.EXE /N:*\r\n" + kEntryTitle + "\r\n" + after;
  const std::string new_menu = before + after;
  u.dir.write_file("host/3RDPARTY.MNU", old_menu);
  Started started(u);
  harness::Terminal& t = *started;
  ASSERT_TRUE(to_menu(t)) << t.screen_text();
  ASSERT_TRUE(send_then(t, "u", "Are you sure? [Y/n] ")) << t.screen_text();
  kill_after(t, "y", delay_us);
  tally.leftovers += others_in(u.host, {"PWL.EXE", "3RDPARTY.MNU"});
  const std::string now = u.dir.read_file("host/3RDPARTY.MNU");
  if (now == old_menu)
    ++tally.old_file;
  else if (now == new_menu)
    ++tally.new_file;
  else
    ADD_FAILURE() << "3RDPARTY.MNU after a kill " << delay_us << " us in: " << now.size()
                  << " bytes";
}

void run_kills(void (*once)(int64_t, Tally&), const char* what, uint64_t salt) {
  const crash::Config config = crash::config();
  const int kills = config.full ? 200 : 24;
  constexpr int kThreads = 8;
  std::vector<Tally> tallies(kThreads);
  std::vector<std::thread> threads;
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back([&, w] {
      std::mt19937_64 random(config.seed + salt + static_cast<uint64_t>(w));
      for (int k = w; k < kills; k += kThreads) {
        // Up to 20 ms after the key: from before the key is read to well
        // after the file is in place.
        once(static_cast<int64_t>(random() % 20000), tallies[w]);
      }
    });
  }
  for (auto& t : threads) t.join();
  Tally all;
  for (const Tally& t : tallies) {
    all.old_file += t.old_file;
    all.new_file += t.new_file;
    all.leftovers += t.leftovers;
  }
  std::printf(
      "crash: %s killed %d times (seed %llu): old file %d, new file %d; %d temporary files "
      "left beside it\n",
      what, all.old_file + all.new_file, static_cast<unsigned long long>(config.seed), all.old_file,
      all.new_file, all.leftovers);
}

TEST(UtilityKill, DuringConfigureSaveLeavesOldOrNewSettings) {
  run_kills(configure_once, "Configure's save", 1000);
}

TEST(UtilityKill, DuringUninstallRewriteLeavesOldOrNewMenu) {
  run_kills(uninstall_once, "Uninstall's rewrite", 2000);
}

}  // namespace
