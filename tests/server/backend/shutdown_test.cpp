// The plumecross-backend executable: SIGTERM finishes every acknowledged write.

#include "backend/store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

// Drives the built server from outside, as its own process. The first test has eight clients post
// rising values while the server is told to stop, then opens the same SQLite file through the
// store and compares it with what each client saw confirmed. The second runs the executable
// through the shell and looks only at whether the exit status is zero.
extern char** environ;

namespace backend::test {
namespace {

using Process = BackendProcess;

TEST(BackendProcess, SigtermKeepsEveryAcknowledgedWrite) {
  TempDir dir;
  std::string url = "sqlite:" + (dir.path / "shutdown.db").string();
  // Port 0 lets the system choose a free port; the clients take the actual one from p.port.
  Process p({"--port", "0", "--bind", "127.0.0.1", "--database", url, "--argon2-memory-kib", "64",
             "--argon2-iterations", "1", "--auth-rate", "0", "--request-rate", "0", "--metrics-port", "-1"});
  ASSERT_GT(p.port, 0);
  constexpr int kPlayers = 8;
  std::vector<std::string> tokens;
  {
    httplib::Client c("127.0.0.1", p.port);
    for (int i = 0; i < kPlayers; ++i) {
      nlohmann::json body = {
          {"displayName", "s" + std::to_string(i)}, {"userName", "s" + std::to_string(i)}, {"password", "password1"}};
      auto r = c.Post("/v1/auth/register", body.dump(), "application/json");
      ASSERT_TRUE(r && r->status == 200);
      tokens.push_back(nlohmann::json::parse(r->body)["authToken"]);
    }
  }
  // Slot i is written only by poster i and stays 0 until its first 200 reply.
  std::vector<std::atomic<int>> acknowledged(kPlayers);
  std::atomic<bool> stop{false};
  std::vector<std::thread> posters;
  for (int i = 0; i < kPlayers; ++i)
    posters.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", p.port);
      c.set_tcp_nodelay(true);
      for (int value = 1; !stop; ++value) {
        httplib::Headers h{{"Authorization", "Bearer " + tokens[static_cast<size_t>(i)]}};
        nlohmann::json body = {{"eventKey", "LEVEL_PROGRESS_EVENT"},
                               {"attributes", {{"PROGRESS", std::to_string(value)}}}};
        auto r = c.Post("/v1/events", h, body.dump(), "application/json");
        // Leaving before the store below keeps an unanswered write out of the count, even if the
        // server saved it.
        if (!r || r->status != 200) break;  // the server is going away
        acknowledged[static_cast<size_t>(i)] = value;
      }
    });
  // Let writes flow, then stop the server while they still arrive.
  while (acknowledged[0] < 50) std::this_thread::yield();
  // The posters must still be sending when the signal arrives, so stop is set only afterwards.
  int status = p.terminate();
  stop = true;
  for (auto& t : posters) t.join();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::string error;
  auto store = openStore(url, 1, RankSource::Memory, error);
  ASSERT_TRUE(store) << error;
  for (int i = 0; i < kPlayers; ++i) {
    auto entry = store->playerEntry("LEVEL_PROGRESS", "s" + std::to_string(i));
    ASSERT_TRUE(entry.ok() && entry.value) << i;
    // The stored value may be ahead: if 72 was confirmed and the reply to 73 got lost, 72 or 73
    // passes and 71 fails.
    EXPECT_GE(entry.value->value, acknowledged[static_cast<size_t>(i)].load()) << "player " << i;
  }
}

TEST(BackendProcess, BadFlagsAndConfigFilesAreRefused) {
  TempDir dir;
  auto run = [](std::vector<std::string> args) {
    args.insert(args.begin(), PC_BACKEND_EXECUTABLE);
    std::string cmd;
    for (auto& a : args) cmd += "'" + a + "' ";
    return std::system((cmd + ">/dev/null 2>&1").c_str());
  };
  EXPECT_NE(run({"--no-such-flag", "1"}), 0);
  EXPECT_NE(run({"--port", "99999"}), 0);
  EXPECT_NE(run({"--database", "mysql://x"}), 0);
  std::string file = (dir.path / "bad.conf").string();
  FILE* f = std::fopen(file.c_str(), "w");
  std::fputs("port = 1\nthis line has no equals sign\n", f);
  // Closing flushes the buffered text, so the child process finds both lines in the file.
  std::fclose(f);
  EXPECT_NE(run({"--config", file}), 0);
  EXPECT_EQ(run({"--help"}), 0);
}

}  // namespace
}  // namespace backend::test
