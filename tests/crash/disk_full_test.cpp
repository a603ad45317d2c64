// A disk that fills up during a visit: the note, news and ledger writes run
// out of room part-way through a record. No torn record may stay behind,
// the visit goes on to the closing screen, and the caller sees a message
// only where there is one: "Can't open file: ..." for a note file that
// cannot be opened (here: created on a file system without free inodes).
//
// Two ways to fill the disk: a file size limit (RLIMIT_FSIZE, through the
// fsize_limit wrapper), and, when the test runs as root, a small tmpfs
// mounted for the test and filled to its last page and inode.
// TAVR_CRASH=full tries every cut point instead of one per file.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "door/hostlink/info_file.h"
#include "door/hostlink/note_record.h"
#include "door/hostlink/share.h"
#include "door/hostlink/turn_record.h"
#include "door/kit/fixed_field.h"
#include "tests/crash/crash_config.h"
#include "tests/soak/host_game.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPlayer = 100;
const std::string kNote = "host/NOTE.100";

soak::Caller the_caller() {
  soak::Caller c;
  c.node = 2;
  c.user_name = "Full Disk Caller";
  c.player = kPlayer;
  return c;
}

std::string note_records(int count) {
  NoteRecord r;
  copy_field(r.change_code, "`G100", FieldFill::padded);
  copy_field(r.bones_code, "`G0", FieldFill::padded);
  copy_field(r.extra_code, "0", FieldFill::padded);
  copy_field(r.heading, std::string("``") + NOTE_HEADING_SEPARATOR, FieldFill::padded);
  copy_field(r.text, "`9Rex`# found `@100`% bones!  `n", FieldFill::padded);
  const auto bytes = encode_note_record(r);
  std::string all;
  for (int n = 0; n < count; ++n) all.append(bytes.begin(), bytes.end());
  return all;
}

// Ledger records of other callers today.
std::string ledger_records(int count) {
  std::string all;
  for (int n = 0; n < count; ++n) {
    const TurnRecord r =
        make_turn_record(("Other Caller " + std::to_string(n)).c_str(), soak::today());
    const auto bytes = encode_turn_record(r);
    all.append(bytes.begin(), bytes.end());
  }
  return all;
}

// Whole news entries of the door making up exactly `size` bytes (at least
// 95): each entry is 94 bytes plus its message.
std::string news_of_size(size_t size) {
  std::string all;
  auto entry = [](size_t message) {
    return "`!`9" + std::string(message, 'x') + "`0 in `$Grumbleby's BAR & GRILL`!!\r\n" +
           soak::kNewsSeparator + "\r\n";
  };
  while (size - all.size() > 94 + 200) all += entry(100);
  return all + entry(size - all.size() - 94);
}

struct Files {
  std::string ledger, notes, news;
};

Files read_files(const soak::HostGame& game) {
  return {game.read("door/TAVR.DAT"), game.read(kNote), game.read("host/PWL.NWS")};
}

// What must hold after the visit whatever filled up.
void expect_whole(const Files& f) {
  std::string why;
  std::vector<soak::LedgerRecord> ledger;
  EXPECT_TRUE(soak::parse_ledger(f.ledger, ledger, why)) << why;
  std::vector<std::string> texts;
  EXPECT_TRUE(soak::check_notes(f.notes, texts, why)) << why;
  std::vector<std::string> news;
  int launches = 0;
  EXPECT_TRUE(soak::check_news(f.news, news, launches, why)) << why;
}

// ---- A file size limit --------------------------------------------------------

// Which file the limit cuts, and where within the record that would cross it.
enum class Cut { note, news, news_ctrl_z, ledger };
struct LimitCase {
  Cut file;
  size_t into;  // bytes of the crossing record that still fit
};

std::string name_of(Cut c) {
  const char* names[] = {"note", "news", "news ending in Ctrl-Z", "ledger"};
  return names[static_cast<int>(c)];
}

// Sets up the files so that only `c.file` reaches the limit during the
// visit, runs it, and checks that file is as it was before and the others
// took their records.
void run_limit_case(const LimitCase& c) {
  SCOPED_TRACE(name_of(c.file) + " cut " + std::to_string(c.into) + " bytes into its record");
  soak::HostGame game(4, 1);
  ASSERT_TRUE(game.ok());
  const soak::Caller caller = the_caller();
  ASSERT_TRUE(game.add(caller));
  // Each file is prepared larger than the others can grow in one visit
  // (two awards: two notes of 715 bytes, two news entries of about 200).
  size_t limit = 0;
  if (c.file == Cut::note) {
    ASSERT_TRUE(game.write(kNote, note_records(2)));
    limit = 2 * NOTE_RECORD_SIZE + c.into;
  } else if (c.file == Cut::news) {
    ASSERT_TRUE(game.write("host/PWL.NWS", news_of_size(2000)));
    limit = 2000 + c.into;
  } else if (c.file == Cut::news_ctrl_z) {
    // The entry goes over the Ctrl-Z: a failed write must put it back.
    ASSERT_TRUE(game.write("host/PWL.NWS", news_of_size(2000) + "\x1a"));
    limit = 2001 + c.into;
  } else {
    ASSERT_TRUE(game.write("door/TAVR.DAT", ledger_records(60)));
    limit = 60 * TURN_RECORD_SIZE + c.into;
  }
  const Files before = read_files(game);
  soak::VisitPlan plan;
  plan.wrapper = {TAVR_FSIZE_LIMIT, std::to_string(limit)};
  const soak::Visit v = soak::run_visit(game, caller, plan);
  EXPECT_EQ(v.outcome, soak::Outcome::full) << v.why << "\n" << v.output;
  // The note file opened but its write failed: the caller is told the note
  // did not arrive; a full news file or ledger is not the caller's business.
  EXPECT_EQ(v.note_message, c.file == Cut::note);

  const Files after = read_files(game);
  expect_whole(after);
  std::vector<std::string> texts, news;
  std::string why;
  int launches = 0;
  soak::check_notes(after.notes, texts, why);
  soak::check_news(after.news, news, launches, why);
  std::vector<soak::LedgerRecord> ledger;
  soak::parse_ledger(after.ledger, ledger, why);
  if (c.file == Cut::note) {
    EXPECT_EQ(after.notes, before.notes);
    // The awards whose notes were lost are not in the news either: the
    // host game would never pay them.
    EXPECT_EQ(after.news, before.news);
    EXPECT_TRUE(news.empty());
  } else if (c.file == Cut::news || c.file == Cut::news_ctrl_z) {
    EXPECT_EQ(after.news, before.news);
    EXPECT_EQ(texts.size(), 2u);
  } else {
    EXPECT_EQ(after.ledger, before.ledger);  // the visit went on uncounted
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_EQ(news.size(), 2u);
  }
}

std::vector<LimitCase> limit_cases(bool full) {
  if (!full) {
    return {{Cut::note, 300}, {Cut::news, 40}, {Cut::ledger, 20}};
  }
  std::vector<LimitCase> all;
  for (size_t into = 1; into < NOTE_RECORD_SIZE; into += 37) all.push_back({Cut::note, into});
  // A news entry of this caller is at least 94 + 40 bytes.
  for (size_t into = 1; into < 130; into += 7) all.push_back({Cut::news, into});
  for (size_t into = 0; into < 130; into += 13) all.push_back({Cut::news_ctrl_z, into});
  for (size_t into = 1; into < TURN_RECORD_SIZE; into += 3) all.push_back({Cut::ledger, into});
  return all;
}

TEST(DiskFull, FileSizeLimitDuringNoteNewsAndLedgerWrites) {
  // Each visit ends with the closing screen's two-second pause: run them
  // side by side.
  const std::vector<LimitCase> cases = limit_cases(crash::config().full);
  for (size_t at = 0; at < cases.size(); at += 16) {
    std::vector<std::thread> threads;
    for (size_t k = at; k < std::min(cases.size(), at + 16); ++k) {
      threads.emplace_back([&cases, k] { run_limit_case(cases[k]); });
    }
    for (auto& t : threads) t.join();
  }
}

// A news file that a DOS program ended with a Ctrl-Z: the entry is written
// over it, and a disk full at that moment used to leave the file ending in
// the entry's first byte, a torn "`" the next entry ran on from.
TEST(DiskFull, NewsEntryOverAClosingCtrlZPutsTheCtrlZBack) {
  run_limit_case({Cut::news_ctrl_z, 0});
}

// ---- A small tmpfs, filled up ------------------------------------------------

// A tmpfs mounted on a fresh directory for the test's life.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& options) {
    path_ = dir_.path() + "disk/";
    fs::create_directory(path_);
    mounted_ = geteuid() == 0 && mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }

  // Takes every free data page, then every free inode.
  void fill() {
    std::ofstream filler(path_ + "filler", std::ios::binary);
    const std::string page(4096, 'f');
    while (filler.write(page.data(), page.size()) && filler.flush()) {
    }
    for (int n = 0;; ++n) {
      std::ofstream empty(path_ + "inode" + std::to_string(n));
      if (!empty) break;
    }
  }

 private:
  harness::TestDir dir_;
  std::string path_;
  bool mounted_ = false;
};

// The door's files on a disk with no page and no inode left. The ledger
// and the news file end where their last page has room for part of a
// record only. `note_file`: NOTE.100 exists (five records; its last page has
// room for 521 bytes), else it cannot be created.
void run_full_tmpfs(bool note_file) {
  SCOPED_TRACE(note_file ? "note file present" : "note file cannot be created");
  // Room for the door's own copy (a sanitizer build is three times larger)
  // and a few megabytes of files; everything left is then filled.
  const auto program_mb = fs::file_size(harness::program("TAVR.EXE")) / (1024 * 1024) + 2;
  SmallDisk disk("size=" + std::to_string(program_mb) + "m,nr_inodes=64,mode=0755");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  soak::HostGame game(4, 1, disk.path());
  ASSERT_TRUE(game.ok());
  const soak::Caller caller = the_caller();
  ASSERT_TRUE(game.add(caller));
  ASSERT_TRUE(game.write("door/TAVR.DAT", ledger_records(99)));  // 4059 bytes: 37 to spare
  ASSERT_TRUE(game.write("host/PWL.NWS", news_of_size(4096 - 60)));
  if (note_file) {
    ASSERT_TRUE(game.write(kNote, note_records(5)));  // 3575 bytes
  }
  const Files before = read_files(game);
  disk.fill();

  const soak::Visit v = soak::run_visit(game, caller);
  EXPECT_EQ(v.outcome, soak::Outcome::full) << v.why << "\n" << v.output;
  const Files after = read_files(game);
  expect_whole(after);
  EXPECT_EQ(after.ledger, before.ledger);
  EXPECT_EQ(after.news, before.news);
  EXPECT_EQ(after.notes, before.notes);
  const std::string message = "Can't open file: " + game.host_dir() + "NOTE.100.";
  // Whether the file could not be created or its write found no room, the
  // caller is told.
  EXPECT_NE(v.output.find(message), std::string::npos) << v.output;
}

TEST(DiskFull, FullTmpfsLeavesNoTornRecord) {
  std::thread a([] { run_full_tmpfs(true); });
  std::thread b([] { run_full_tmpfs(false); });
  a.join();
  b.join();
}

}  // namespace
