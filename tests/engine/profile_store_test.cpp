/*
 * Checks typed values in the in-memory and SQLite profile stores, then what survives on disk: a
 * clean reopen, a file that is no database, and a writer killed in mid-stream. Each disk test
 * works in its own temporary folder, and a value counts as kept only when a newly opened store
 * returns it.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/profile_store.h"

namespace {

namespace fs = std::filesystem;

// Declared before the stores in a test, it is destroyed after them, so the folder goes only once
// they are closed.
struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/pc_profile_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Opens a profile that must open writable.
std::unique_ptr<pc::ProfileStore> openOk(const std::string& file) {
  auto r = pc::openSqliteProfileStore(file);
  if (!r.ok()) {
    ADD_FAILURE() << r.error().message;
    std::abort();
  }
  EXPECT_FALSE((*r)->degraded());
  return std::move(r).value();
}

TEST(ProfileStoreTest, TypedReadsAndDefaults) {
  pc::MemoryProfileStore p;
  EXPECT_FALSE(p.hasKey("totalCoins"));
  EXPECT_EQ(p.getInt("totalCoins"), 0);
  EXPECT_EQ(p.getFloat("x"), 0.f);
  EXPECT_EQ(p.getString("name"), "");
  p.setInt("totalCoins", 100);
  p.setFloat("distanceTravelled", 12.5f);
  p.setString("PlayerName", "Hen");
  EXPECT_EQ(p.getInt("totalCoins"), 100);
  EXPECT_EQ(p.getFloat("distanceTravelled"), 12.5f);
  EXPECT_EQ(p.getString("PlayerName"), "Hen");
  EXPECT_EQ(p.getString("totalCoins"), "") << "a key read as another type gives that type's default";
}

TEST(ProfileStoreTest, SqliteKeepsEveryTypeAcrossReopen) {
  TempDir d;
  std::string file = (d.path / "profile.sqlite").string();
  {
    auto p = openOk(file);
    p->setInt("a", -7);
    p->setFloat("b", 0.1f);
    // The explicit length of 8 (4 + 1 + 3) carries the zero byte; without it the string would stop
    // at "with".
    p->setString("c", std::string("with\0nul", 8));
    p->setInt("a", 8);
  }
  auto p = openOk(file);
  EXPECT_EQ(p->getInt("a"), 8);
  EXPECT_EQ(p->getFloat("b"), 0.1f);
  EXPECT_EQ(p->getString("c"), std::string("with\0nul", 8));
}

TEST(ProfileStoreTest, NotAProfileGivesAClearError) {
  TempDir d;
  std::string file = (d.path / "junk.sqlite").string();
  std::ofstream(file) << "this is not a database, just some text that is long enough to be a header...";
  auto r = pc::openSqliteProfileStore(file);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, pc::Errc::Corrupt);
  EXPECT_NE(r.error().message.find(file), std::string::npos) << r.error().message;
}

// A writer process acknowledges each write over a pipe and is killed mid-stream: every
// acknowledged write must be there afterwards, and the file must open cleanly.
TEST(ProfileStoreTest, KilledWriterLosesNoAcknowledgedWrite) {
  TempDir d;
  std::string file = (d.path / "profile.sqlite").string();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    auto p = openOk(file);
    for (int i = 0;; ++i) {
      p->setInt("k" + std::to_string(i % 500), i);
      p->setString("last", std::to_string(i));
      // Acknowledged only after both writes returned. _exit skips the destructors, so the child
      // cannot remove the folder the parent still uses.
      if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(1);
    }
  }
  // With the parent's copy of the write end open, the draining read below would wait forever
  // instead of seeing the end.
  close(fds[1]);
  int acked = -1, v = 0;
  while (acked < 300 && read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) acked = v;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  while (read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v)) acked = v;  // acks sent before death
  close(fds[0]);
  ASSERT_GE(acked, 300);
  auto p = openOk(file);
  int last = std::stoi(p->getString("last"));
  EXPECT_GE(last, acked);
  // Keys repeat every 500 writes, so only the last 500 can be checked: with acked = 620 that is
  // 121 to 620, and k121 may already hold an unacknowledged 621.
  for (int i = std::max(0, acked - 499); i <= acked; ++i) EXPECT_GE(p->getInt("k" + std::to_string(i % 500)), i);
}

}  // namespace
