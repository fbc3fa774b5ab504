// The profile store when the disk refuses: a file-size limit (always), and a small tmpfs of
// the test's own, full or read-only, where tests/engine/with_small_tmpfs.sh provides one.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/profile_store.h"

namespace {

namespace fs = std::filesystem;

int profileLines(const pc::Log& log, pc::LogLevel level) {
  int n = 0;
  for (auto& l : log.captured()) n += l.tag == "Profile" && l.level == level;
  return n;
}

// Degraded means the store runs on memory because the file could not be written. A failed open
// leaves nothing to return, so the failure is recorded and the process aborts rather than
// dereferencing an empty result.
std::unique_ptr<pc::ProfileStore> open(const std::string& file, bool expectDegraded) {
  auto r = pc::openSqliteProfileStore(file);
  if (!r.ok()) {
    ADD_FAILURE() << r.error().message;
    std::abort();
  }
  EXPECT_EQ((*r)->degraded(), expectDegraded) << file;
  return std::move(r).value();
}

// Lowers the file-size limit for the test's duration; writes past it fail with EFBIG.
struct FileSizeLimit {
  rlimit saved{};
  void (*oldHandler)(int) = nullptr;
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going past the limit raises SIGXFSZ, whose default action ends the process; ignored, the
    // write returns an error instead.
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit low = saved;
    // Only the soft limit moves. With the hard limit untouched, an unprivileged process may raise
    // the soft one back in lift().
    low.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &low);
  }
  void lift() { setrlimit(RLIMIT_FSIZE, &saved); }
  // Limit first, handler second: the other way round a write could still meet the low limit with
  // the default action in force. Lifting a second time just sets the same saved values.
  ~FileSizeLimit() {
    lift();
    std::signal(SIGXFSZ, oldHandler);
  }
};

TEST(ProfileStoreFaultTest, AFullDiskKeepsValuesInMemoryLogsOnceAndSavesThemLater) {
  char tmpl[] = "/tmp/pc_profile_full_XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  std::string file = (dir / "profile.sqlite").string();
  pc::Log log;
  log.setCapture(true);
  {
    auto p = open(file, false);
    p->setLog(&log);
    p->setInt("totalCoins", 100);
    uintmax_t biggest = 0;
    for (auto& f : fs::directory_iterator(dir)) biggest = std::max(biggest, f.file_size());
    // The limit applies to each file by size, so it is set 4096 bytes above the largest one
    // present, and the 256 KiB string cannot fit under it. Declared after p, the guard is
    // destroyed before the store if the test leaves early.
    FileSizeLimit limit(biggest + 4096);
    std::string big(256 * 1024, 'x');
    p->setString("big", big);  // past the limit: refused
    ASSERT_TRUE(p->degraded());
    EXPECT_EQ(p->lastError().code, pc::Errc::NoSpace) << p->lastError().message;
    p->setInt("totalCoins", 75);  // a purchase while the disk is full
    p->setInt("speedPowerup", 1);
    EXPECT_EQ(p->getInt("totalCoins"), 75);
    EXPECT_EQ(p->getString("big"), big);
    EXPECT_EQ(p->pendingWrites(), 3u);
    EXPECT_FALSE(p->retryWrites().ok());
    EXPECT_EQ(profileLines(log, pc::LogLevel::Warn), 1) << "one line per failing spell, retries are quiet";
    limit.lift();
    ASSERT_TRUE(p->retryWrites().ok());
    EXPECT_FALSE(p->degraded());
    EXPECT_EQ(p->pendingWrites(), 0u);
    EXPECT_EQ(profileLines(log, pc::LogLevel::Info), 1);
    p->setInt("gamesCount", 2);  // and writes go straight to disk again
  }
  // The first store is closed by now, so these values come from the file.
  auto back = open(file, false);
  EXPECT_EQ(back->getInt("totalCoins"), 75);
  EXPECT_EQ(back->getInt("speedPowerup"), 1);
  EXPECT_EQ(back->getInt("gamesCount"), 2);
  EXPECT_EQ(back->getString("big").size(), 256u * 1024);
  fs::remove_all(dir);
}

TEST(ProfileStoreFaultTest, AFileThatIsNotAProfileIsSetAsideNeverDeleted) {
  char tmpl[] = "/tmp/pc_profile_bad_XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  std::string file = (dir / "profile.sqlite").string();
  const std::string junk(8192, '\x7f');
  std::ofstream(file) << junk;
  // SQLite looks for a write-ahead log under the database's name plus -wal. Left in place, this
  // one would sit beside the new profile, so it has to move along with the bad file.
  std::ofstream(file + "-wal") << "stale";
  auto r = pc::openSqliteProfileStore(file);
  ASSERT_FALSE(r.ok());
  ASSERT_EQ(r.error().code, pc::Errc::Corrupt);
  auto aside = pc::setAsideProfileFile(file);
  ASSERT_TRUE(aside.ok()) << aside.error().message;
  EXPECT_NE(aside->find("profile.sqlite.corrupt-"), std::string::npos);
  std::ifstream in(*aside);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, junk);
  EXPECT_TRUE(fs::exists(*aside + "-wal"));
  EXPECT_FALSE(fs::exists(file + "-wal"));
  auto fresh = open(file, false);
  EXPECT_TRUE(fresh->all().empty());
  // A second bad file in the same second gets its own name.
  fresh.reset();
  fs::remove(file);
  std::ofstream(file) << junk;
  auto again = pc::setAsideProfileFile(file);
  ASSERT_TRUE(again.ok());
  EXPECT_NE(*again, *aside);
  fs::remove_all(dir);
}

// With the tmpfs of with_small_tmpfs.sh (PC_TEST_TMPFS).
struct ProfileStoreTmpfsTest : ::testing::Test {
  fs::path mount;
  fs::path dir;
  void SetUp() override {
    const char* m = std::getenv("PC_TEST_TMPFS");
    if (!m || !*m) GTEST_SKIP() << "no private tmpfs (run through with_small_tmpfs.sh)";
    mount = m;
    dir = mount / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
  }
  // Runs even when SetUp skipped, in which case mount is still empty and there is nothing to undo.
  // Otherwise the mount is made writable first, since a test that stopped early may have left it
  // read-only and the folder could not be removed.
  void TearDown() override {
    if (mount.empty()) return;
    readOnly(false);
    fs::remove_all(dir);
  }
  // MS_REMOUNT changes the flags of the existing mount, so source and type may be null. A failed
  // ASSERT here returns from this helper only, not from the test calling it.
  void readOnly(bool on) {
    ASSERT_EQ(::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT | (on ? MS_RDONLY : 0), nullptr), 0)
        << std::strerror(errno);
  }
  std::string file() const { return (dir / "profile.sqlite").string(); }
};

TEST_F(ProfileStoreTmpfsTest, ADiskThatFillsDuringPlayLosesNothingOnceThereIsRoomAgain) {
  pc::Log log;
  log.setCapture(true);
  {
    auto p = open(file(), false);
    p->setLog(&log);
    p->setInt("totalCoins", 100);
    {
      std::ofstream filler(dir / "filler", std::ios::binary);
      std::string block(64 * 1024, 'f');
      // Writes 64 KiB blocks until the stream fails, which is when the tmpfs is full.
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {}
    }
    // Each purchase writes; with no room left none may throw or be lost from memory.
    for (int i = 1; i <= 20; ++i) p->setInt("totalCoins", 100 - i);
    p->setString("PlayerName", std::string(32 * 1024, 'n'));
    ASSERT_TRUE(p->degraded());
    EXPECT_EQ(p->lastError().code, pc::Errc::NoSpace) << p->lastError().message;
    // However many of the 21 writes above were refused, they form one failing spell.
    EXPECT_EQ(profileLines(log, pc::LogLevel::Warn), 1);
    EXPECT_FALSE(p->retryWrites().ok());
    fs::remove(dir / "filler");
    ASSERT_TRUE(p->retryWrites().ok());
    EXPECT_FALSE(p->degraded());
  }
  auto back = open(file(), false);
  EXPECT_EQ(back->getInt("totalCoins"), 80);
  EXPECT_EQ(back->getString("PlayerName").size(), 32u * 1024);
}

TEST_F(ProfileStoreTmpfsTest, AReadOnlyFolderRunsOnWhatItHoldsAndSavesWhenWritable) {
  {
    auto p = open(file(), false);
    p->setInt("totalCoins", 300);
    p->setString("PlayerName", "Hen");
  }
  // The first store had to close before this: Linux refuses a read-only remount while a file on
  // the mount is open for writing.
  readOnly(true);
  {
    auto p = open(file(), true);
    EXPECT_EQ(p->lastError().code, pc::Errc::PermissionDenied) << p->lastError().message;
    EXPECT_EQ(p->getInt("totalCoins"), 300);
    EXPECT_EQ(p->getString("PlayerName"), "Hen");
    p->setInt("totalCoins", 250);
    EXPECT_FALSE(p->retryWrites().ok());
    // The store stays open across the remount, so the retry has to gain write access without a new
    // open by the caller.
    readOnly(false);
    ASSERT_TRUE(p->retryWrites().ok());
    EXPECT_FALSE(p->degraded());
  }
  auto back = open(file(), false);
  EXPECT_EQ(back->getInt("totalCoins"), 250);
  EXPECT_EQ(back->getString("PlayerName"), "Hen");
}

TEST_F(ProfileStoreTmpfsTest, AReadOnlyFolderWithNoProfileStartsFreshInMemory) {
  readOnly(true);
  auto p = open(file(), true);
  EXPECT_TRUE(p->all().empty());
  p->setInt("totalCoins", 100);
  EXPECT_FALSE(fs::exists(file()));
  readOnly(false);
  ASSERT_TRUE(p->retryWrites().ok());
  p.reset();
  EXPECT_EQ(open(file(), false)->getInt("totalCoins"), 100);
}

}  // namespace
