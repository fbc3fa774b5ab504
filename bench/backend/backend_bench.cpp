// backend_bench [--players N] [--seconds S] [--connections C] [--fetch-connections C] [--server-cores K]
//               [--sqlite-sync full|normal]
// Seeds a backend (SQLite) with N players on both leaderboards, serves it from K cores and
// drives it with wrk from the other cores: posting events with valid tokens, and fetching 700
// entries (alone, then while posts change the board). Prints requests per second and latency percentiles, then RESULT lines.

#include "backend/server.h"
#include "backend/store.h"
#include "backend/tokens.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int players = 1'000'000;
  int seconds = 10;
  int connections = 64;
  int fetchConnections = 4;
  int serverCores = 1;
  int tokens = 2000;
  bool fullSync = true;
};

struct WrkResult {
  double requestsPerSecond = 0;
  double p50ms = 0, p99ms = 0;
  long errors = 0;
  bool ok = false;
};

double toMs(const std::string& value, const std::string& unit) {
  double v = std::atof(value.c_str());
  if (unit == "us") return v / 1000;
  if (unit == "s") return v * 1000;
  if (unit == "m") return v * 60000;
  return v;
}

// Runs wrk with --latency and reads its summary.
WrkResult runWrk(const std::string& pinning, int threads, int connections, int seconds, const std::string& script,
                 const std::string& url) {
  std::string cmd = pinning + "wrk -t" + std::to_string(threads) + " -c" + std::to_string(connections) + " -d" +
                    std::to_string(seconds) + "s --latency --timeout 5s" + (script.empty() ? "" : " -s " + script) +
                    " '" + url + "' 2>&1";
  WrkResult r;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  int status = pclose(pipe);
  std::printf("%s", out.c_str());
  std::smatch m;
  if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) r.requestsPerSecond = std::stod(m[1]);
  if (std::regex_search(out, m, std::regex(R"(\n\s+50%\s+([0-9.]+)(us|ms|s|m))"))) r.p50ms = toMs(m[1], m[2]);
  if (std::regex_search(out, m, std::regex(R"(\n\s+99%\s+([0-9.]+)(us|ms|s|m))"))) r.p99ms = toMs(m[1], m[2]);
  if (std::regex_search(out, m, std::regex(R"(Non-2xx or 3xx responses:\s+(\d+))"))) r.errors += std::stol(m[1]);
  if (std::regex_search(out, m, std::regex(R"(Socket errors:.*timeout (\d+))"))) r.errors += std::stol(m[1]);
  r.ok = status == 0 && r.requestsPerSecond > 0;
  return r;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    int v = a == "--sqlite-sync" ? 1 : std::atoi(argv[i + 1]);
    if (v <= 0) return false;
    if (a == "--players") o.players = v;
    else if (a == "--seconds") o.seconds = v;
    else if (a == "--connections") o.connections = v;
    else if (a == "--fetch-connections") o.fetchConnections = v;
    else if (a == "--server-cores") o.serverCores = v;
    else if (a == "--sqlite-sync") o.fullSync = std::string(argv[i + 1]) != "normal";
    else return false;
  }
  return argc % 2 == 1;
}

} // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: backend_bench [--players N] [--seconds S] [--connections C] "
                         "[--fetch-connections C] [--server-cores K] [--sqlite-sync full|normal]\n");
    return 2;
  }
  if (std::system("command -v wrk >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "backend_bench: wrk is not installed (Debian package wrk)\n");
    return 1;
  }
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  int serverCores = std::min(o.serverCores, std::max(1, cores - 1));
  // The server and everything it starts run on the first cores; wrk gets the rest.
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c = 0; c < serverCores; ++c) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
  std::string pinning;
  int wrkThreads = 2;
  if (cores > serverCores && std::system("command -v taskset >/dev/null 2>&1") == 0) {
    pinning = "taskset -c " + std::to_string(serverCores) + "-" + std::to_string(cores - 1) + " ";
    wrkThreads = std::max(1, std::min(4, cores - serverCores));
  }

  auto dir = std::filesystem::temp_directory_path() / ("pc-backend-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string url = "sqlite:" + (dir / "bench.db").string();

  // Seed: N players with a value on each board; the hash is a placeholder, nobody signs in.
  auto t0 = Clock::now();
  std::vector<std::string> tokens;
  {
    std::string error;
    auto store = backend::openStore(url, 1, backend::RankSource::Memory, error);
    if (!store) {
      std::fprintf(stderr, "backend_bench: %s\n", error.c_str());
      return 1;
    }
    std::mt19937_64 rng(42);
    std::vector<backend::PlayerSeed> seeds;
    seeds.reserve(static_cast<size_t>(o.players));
    for (int i = 0; i < o.players; ++i)
      seeds.push_back({"player" + std::to_string(i), "$argon2id$seeded",
                       {{"LEVEL_PROGRESS", static_cast<std::int64_t>(rng() % 100000)},
                        {"LEVEL_PROGRESS_MULTIPLAYER", static_cast<std::int64_t>(rng() % 500)}}});
    auto imported = store->importPlayers(seeds, 1);
    if (!imported.ok()) {
      std::fprintf(stderr, "backend_bench: seeding failed: %s\n", imported.error.c_str());
      return 1;
    }
    for (int i = 0; i < o.tokens; ++i) {
      std::string name = "player" + std::to_string(i * (o.players / o.tokens));
      auto user = store->findUser(name);
      std::string token = backend::randomToken();
      store->saveSession(backend::sha256Hex(token), {user.value->id, name, 4'000'000'000}, "");
      tokens.push_back(token);
    }
    store->close();
  }
  double seedSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("seeded %d players on 2 boards in %.1f s\n", o.players, seedSeconds);

  backend::Config config;
  config.bind = "127.0.0.1";
  config.port = 0;
  config.database = url;
  config.threads = serverCores;
  config.metricsPort = -1;
  config.authPerSecond = 0;
  config.requestsPerSecond = 0;
  config.sqliteFullSync = o.fullSync;
  backend::Server server;
  auto t1 = Clock::now();
  auto started = server.start(config);
  if (!started.error.empty()) {
    std::fprintf(stderr, "backend_bench: %s\n", started.error.c_str());
    return 1;
  }
  std::printf("sqlite-sync %s; ", o.fullSync ? "full" : "normal");
  std::printf("server on %d core(s), started (rank index loaded) in %.2f s; wrk: %s%d threads\n", serverCores,
              std::chrono::duration<double>(Clock::now() - t1).count(), pinning.c_str(), wrkThreads);
  std::string base = "http://127.0.0.1:" + std::to_string(started.port);

  std::string script = (dir / "post.lua").string();
  {
    std::ofstream lua(script);
    lua << "local tokens = {\n";
    for (const auto& t : tokens) lua << "  \"" << t << "\",\n";
    lua << "}\n"
           "local n = 0\n"
           "request = function()\n"
           "  n = n + 1\n"
           "  local token = tokens[(n % #tokens) + 1]\n"
           "  local body = '{\"eventKey\":\"LEVEL_PROGRESS_EVENT\",\"attributes\":{\"PROGRESS\":\"' .. math.random(0, 200000) .. '\"}}'\n"
           "  return wrk.format('POST', '/v1/events', {['Authorization'] = 'Bearer ' .. token, ['Content-Type'] = 'application/json'}, body)\n"
           "end\n";
  }

  std::printf("\n== posting events (%d connections, %d s)\n", o.connections, o.seconds);
  WrkResult posts = runWrk(pinning, wrkThreads, o.connections, o.seconds, script, base);
  std::printf("\n== fetching 700 entries (%d connections, %d s)\n", o.fetchConnections, o.seconds);
  WrkResult fetch =
      runWrk(pinning, wrkThreads, o.fetchConnections, o.seconds, "", base + "/v1/leaderboards/LEVEL_PROGRESS?entryCount=700");

  // Posts change the board all the time, so every fetch here builds its list afresh.
  std::printf("\n== fetching 700 entries while posting (%d + %d connections, %d s)\n", o.fetchConnections,
              o.connections, o.seconds);
  WrkResult mixedPosts;
  std::thread poster([&] { mixedPosts = runWrk(pinning, 1, o.connections, o.seconds, script, base); });
  WrkResult mixed = runWrk(pinning, 1, o.fetchConnections, o.seconds, "",
                           base + "/v1/leaderboards/LEVEL_PROGRESS?entryCount=700");
  poster.join();

  server.stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (!posts.ok || !fetch.ok || !mixed.ok || !mixedPosts.ok) {
    std::fprintf(stderr, "backend_bench: wrk did not finish\n");
    return 1;
  }
  std::printf("\nposts: %.0f requests/s, p50 %.2f ms, p99 %.2f ms, failed %ld\n", posts.requestsPerSecond,
              posts.p50ms, posts.p99ms, posts.errors);
  std::printf("fetch 700: %.0f requests/s, p50 %.2f ms, p99 %.2f ms, failed %ld\n", fetch.requestsPerSecond,
              fetch.p50ms, fetch.p99ms, fetch.errors);
  std::printf("fetch 700 while posting: %.0f requests/s, p99 %.2f ms (posts meanwhile: %.0f/s)\n",
              mixed.requestsPerSecond, mixed.p99ms, mixedPosts.requestsPerSecond);
  std::printf("RESULT backend_seed_s=%.1f\n", seedSeconds);
  std::printf("RESULT backend_fetch700_while_posting_p99_ms=%.2f\n", mixed.p99ms);
  std::printf("RESULT backend_post_p99_ms=%.2f\n", posts.p99ms);
  std::printf("RESULT backend_fetch700_per_s=%.0f\n", fetch.requestsPerSecond);
  std::printf("RESULT backend_posts_per_s=%.0f\n", posts.requestsPerSecond);
  std::printf("RESULT backend_fetch700_p99_ms=%.2f\n", fetch.p99ms);
  return (posts.errors || fetch.errors || mixed.errors || mixedPosts.errors) ? 1 : 0;
}
