// The plumecross-rooms executable: starts on the flags, logs, and ends cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/server/rooms/enet_fixture.h"

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace pc::rooms::test {
namespace {

// Reads the child's stderr until `want` shows up (or the pipe closes).
std::string readUntil(int fd, const std::string& want, std::string& all) {
  char buf[512];
  // Looks at all text read so far, so a wanted string that came with an earlier read returns
  // without blocking.
  while (all.find(want) == std::string::npos) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    all.append(buf, size_t(n));
  }
  return all;
}

TEST(RoomsProcessTest, ServesOnTheGivenPortAndShutsDownGracefullyOnSigterm) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stderr goes into the pipe, and it drops the read end, which belongs to the test.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // Port 0 lets the system pick a free one, so the real number has to be taken from the log.
  const char* argv[] = {PLUMECROSS_ROOMS_BINARY, "--bind", "127.0.0.1", "--port", "0",
                        "--stats-interval",      "0.2",    nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, PLUMECROSS_ROOMS_BINARY, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's own write end open, the pipe would never report end of file and the last
  // read would hang.
  close(pipeFds[1]);

  std::string out;
  readUntil(pipeFds[0], "listening on 127.0.0.1:", out);
  size_t at = out.find("listening on 127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << out;
  readUntil(pipeFds[0], "\n", out);
  int port = std::atoi(out.c_str() + at + std::string("listening on 127.0.0.1:").size());
  ASSERT_GT(port, 0);

  // A real client gets in.
  WallClockPump pump;
  net::sim::ScriptedPeer c(makeEnetTransport(), "Probe", &pump);
  pump.peers.push_back(&c);
  ASSERT_TRUE(c.connectAndWait("127.0.0.1", uint16_t(port), 20));
  // Earlier stats lines may show peers=0; one comes every 0.2 s, so the wait ends on the first
  // that counts the client.
  readUntil(pipeFds[0], "peers=1", out);
  EXPECT_NE(out.find("stats: rooms=0 peers=1"), std::string::npos) << out;

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  readUntil(pipeFds[0], "\x04", out);  // the rest, up to end of file
  close(pipeFds[0]);
  // A process killed by the signal fails the first half, so this demands a handled SIGTERM and a
  // normal exit.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_NE(out.find("shutting down"), std::string::npos) << out;
  EXPECT_NE(out.find("stopped"), std::string::npos) << out;
  // The client was told why.
  pump.runUntil([&] { return c.dropReason != DropReason::None; }, 20);
  EXPECT_EQ(c.dropReason, DropReason::Shutdown);
}

}  // namespace
}  // namespace pc::rooms::test
