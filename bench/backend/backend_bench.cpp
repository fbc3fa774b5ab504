// backend_bench [--players N] [--seconds S] [--repeat R] [--connections C] [--fetch-connections C]
//               [--server-cores K] [--first-core F] [--sqlite-sync full|normal] [--slow N] [--idle N]
//               [--db PATH] [--nice N]
// Seeds a backend (SQLite) with N players on both leaderboards, serves it from K cores and
// drives it with wrk from the other cores: posting events with valid tokens, fetching 700
// entries (alone and while posts change the board), and the rank of random players. Beside it,
// in the same run and on the same cores, the raw references: SQLite upserts with the same
// batching and sync, and a minimal epoll HTTP server answering the same posts. Then a normal
// client's round trips while slow and idle connections are held. Every phase runs R times;
// the medians are reported, with the ratios to the references, as RESULT lines.
// --first-core F puts the server on cores F..F+K-1 (the least busy ones of a shared machine);
// --db PATH keeps the seeded database there and reuses it on the next run (skipping the seed).
// --nice N runs the bench, its server and its clients at that niceness (negative: ahead of
// the other work on a busy machine, whose time slices otherwise make the latency tails).

#include "backend/server.h"
#include "backend/store.h"
#include "backend/tokens.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Times a backend running inside this process against wrk child processes and client threads, and
// turns the runs into medians and ratios. main parses the options, pins itself to the server
// cores, seeds the database and writes Lua scripts holding the session tokens. It then measures
// the two references, starts the server and runs the wrk phases, each gathered in a Phase. The
// order matters: pinning comes before the threads that inherit it, the store is closed before
// SQLite is opened directly, and the references finish before the backend takes their cores. The
// held connections come last, measured from a thread pinned to the other cores.
struct Options {
  int players = 1'000'000;
  int seconds = 5;
  int repeat = 3;
  int connections = 64;
  int fetchConnections = 4;
  int serverCores = 1;
  int firstCore = 0;
  int nice = 0;
  bool niceSet = false;
  std::string db;
  int tokens = 2000;
  int slow = 1000;
  int idle = 3000;
  bool fullSync = true;
};

// Values read from one wrk run. The defaults describe a failed run, so a pipe that cannot be
// opened is reported simply by returning the untouched struct.
struct WrkResult {
  double requestsPerSecond = 0;
  double p50ms = 0, p99ms = 0;
  long errors = 0;
  bool ok = false;
};

// Takes a copy because it sorts. An even count averages the two middle values, so {9, 1, 5, 3}
// gives (3 + 5) / 2 = 4, and an empty list gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// wrk picks the unit by magnitude, so the same percentile can come as "950.00us" in one run and
// "1.20s" in the next; these become 0.95 and 1200. An unknown unit is taken as milliseconds.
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
  // The pinning prefix is either empty or a taskset command ending in a space, so it can be glued
  // straight onto the program name. The URL is quoted because it may contain shell characters such
  // as ? and =, and stderr is merged so that wrk's complaints land in the captured text.
  std::string cmd = pinning + "wrk -t" + std::to_string(threads) + " -c" + std::to_string(connections) + " -d" +
                    std::to_string(seconds) + "s --latency --timeout 5s" + (script.empty() ? "" : " -s " + script) +
                    " '" + url + "' 2>&1";
  WrkResult r;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  // The output is read to its end before this wait; otherwise wrk could block on a full pipe and
  // never exit.
  int status = pclose(pipe);
  std::smatch m;
  if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) r.requestsPerSecond = std::stod(m[1]);
  // The percentile lines exist because of --latency. In the unit pattern "ms" must stand before
  // "m", since the first matching alternative wins and "3.10ms" would otherwise be read as 3.1
  // minutes.
  if (std::regex_search(out, m, std::regex(R"(\n\s+50%\s+([0-9.]+)(us|ms|s|m))"))) r.p50ms = toMs(m[1], m[2]);
  if (std::regex_search(out, m, std::regex(R"(\n\s+99%\s+([0-9.]+)(us|ms|s|m))"))) r.p99ms = toMs(m[1], m[2]);
  // wrk prints this line and the socket error line only when there is something to report, so no
  // match means nothing to add. From the socket errors only the timeout count is taken.
  if (std::regex_search(out, m, std::regex(R"(Non-2xx or 3xx responses:\s+(\d+))"))) r.errors += std::stol(m[1]);
  if (std::regex_search(out, m, std::regex(R"(Socket errors:.*timeout (\d+))"))) r.errors += std::stol(m[1]);
  // Failed requests do not clear ok: they are counted in errors, while ok says that wrk itself ran
  // and produced a rate. When it did not, its full output is printed to show why.
  r.ok = status == 0 && r.requestsPerSecond > 0;
  if (!r.ok) std::printf("%s", out.c_str());
  return r;
}

// Repeats a wrk phase; prints each run and keeps the medians.
struct Phase {
  std::vector<double> rate, p50, p99;
  long errors = 0;
  bool ok = true;
  // A run that failed adds its zeros to the lists too. This stays out of the reported figures
  // because ok never turns true again, and main leaves before printing medians when a measured
  // phase is not ok.
  void add(const WrkResult& r) {
    rate.push_back(r.requestsPerSecond);
    p50.push_back(r.p50ms);
    p99.push_back(r.p99ms);
    errors += r.errors;
    ok = ok && r.ok;
    std::printf("  %.0f requests/s, p50 %.3f ms, p99 %.3f ms, failed %ld\n", r.requestsPerSecond, r.p50ms, r.p99ms,
                r.errors);
    std::fflush(stdout);
  }
  double medianRate() const { return median(rate); }
  double medianP99() const { return median(p99); }
  double medianP50() const { return median(p50); }
};

// Reads flag and value pairs. It returns false on an unknown flag or a number out of range, and
// main then prints the usage and exits with 2.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    bool text = a == "--sqlite-sync" || a == "--db";
    int v = text ? 1 : std::atoi(argv[i + 1]);
    if (a == "--nice") v = std::atoi(argv[i + 1]);
    // Zero makes sense for the held connections, the first core and the niceness, and a niceness
    // may be negative. The other numbers are used as divisors, sizes or durations and must be at
    // least 1.
    if (v <= 0 && a != "--slow" && a != "--idle" && a != "--first-core" && a != "--nice") return false;
    if (a == "--players")
      o.players = v;
    else if (a == "--seconds")
      o.seconds = v;
    else if (a == "--repeat")
      o.repeat = v;
    else if (a == "--connections")
      o.connections = v;
    else if (a == "--fetch-connections")
      o.fetchConnections = v;
    else if (a == "--server-cores")
      o.serverCores = v;
    else if (a == "--first-core")
      o.firstCore = std::max(0, v);
    else if (a == "--db")
      o.db = argv[i + 1];
    else if (a == "--nice")
      o.nice = v, o.niceSet = true;
    else if (a == "--slow")
      o.slow = v;
    else if (a == "--idle")
      o.idle = v;
    else if (a == "--sqlite-sync")
      o.fullSync = std::string(argv[i + 1]) != "normal";
    else
      return false;
  }
  // argc counts the program name, so complete pairs make it odd. A last flag without a value is
  // never reached by the loop but makes argc even, and is refused here.
  return argc % 2 == 1;
}

// --- raw references -------------------------------------------------------------------------

// SQLite alone: the backend's upsert on the seeded file, with its journal, sync and batch size,
// on the players `ids`, values drawn like the bench's posts. Upserts per second.
double rawSqliteUpserts(const std::string& path, bool fullSync, int batch, int seconds,
                        const std::vector<std::int64_t>& ids) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 0;
  std::string pragmas = std::string("PRAGMA journal_mode=WAL; PRAGMA cache_size=-32768; ") +
                        (fullSync ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=NORMAL;");
  sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO scores (board, user_id, user_name, value, updated_at) VALUES ('LEVEL_PROGRESS', ?, "
                     "'x', ?, 1) ON CONFLICT (board, user_id) DO UPDATE SET value = excluded.value, updated_at = "
                     "excluded.updated_at WHERE excluded.value > scores.value RETURNING value",
                     -1, &stmt, nullptr);
  // A fixed seed makes each repeat draw the same players and values. The ids must not be empty,
  // because they are picked by a modulo of their count.
  std::mt19937_64 rng(7);
  long done = 0;
  auto start = Clock::now();
  // The clock is looked at between batches only, so the last batch is always completed. The rate
  // is therefore divided by the time really elapsed, not by the seconds asked for.
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < batch; ++i) {
      sqlite3_bind_int64(stmt, 1, ids[rng() % ids.size()]);
      // Draws 0 to 200000 inclusive, the same range as math.random(0, 200000) in the post script,
      // so both loads beat stored values about equally often for equally used players.
      sqlite3_bind_int64(stmt, 2, static_cast<std::int64_t>(rng() % 200001));
      // RETURNING yields a row only when the value was inserted or raised; a value that does not
      // beat the stored one goes straight to done. Stepping to the end covers both cases and
      // completes the statement before the COMMIT.
      while (sqlite3_step(stmt) == SQLITE_ROW) {}
      sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Upserts that changed nothing count as well: the figure is statements handled per second, not
    // rows written.
    done += batch;
  }
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  sqlite3_finalize(stmt);
  // Outside the timed part: moves the log back into the database file and empties it, so the next
  // repeat and the backend do not inherit this run's WAL.
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return static_cast<double>(done) / elapsed;
}

// The least an HTTP/1.1 server can do: one epoll thread, a fixed answer per request (the
// backend's answer to a post), keep-alive and pipelining.
class RawHttpServer {
 public:
  // Listens before the thread starts, so the port is known and connections can queue as soon as
  // the constructor returns.
  RawHttpServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 4096);
    socklen_t len = sizeof a;
    // sin_port was left at 0, which lets the kernel choose a free port; asking the socket for its
    // address is how that number is learned.
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  // The loop wakes at least every 100 ms to look at stop_, so the join is short. The listening
  // socket is closed only after it, as the thread uses it until then.
  ~RawHttpServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  int port() const { return port_; }

 private:
  void run() {
    int ep = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{EPOLLIN, {.fd = listen_}};
    epoll_ctl(ep, EPOLL_CTL_ADD, listen_, &ev);
    const std::string body = R"({"eventKey":"LEVEL_PROGRESS_EVENT"})";
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    // One input buffer per connection, found by descriptor number modulo 65536. This avoids a map
    // lookup per request, which would weigh on a reference meant to show the lowest possible cost.
    std::vector<std::string> in(65536);
    epoll_event events[256];
    while (!stop_) {
      int n = epoll_wait(ep, events, 256, 100);
      for (int i = 0; i < n; ++i) {
        int fd = events[i].data.fd;
        if (fd == listen_) {
          // Accepts until the queue is empty, so one wakeup can take in a whole burst of
          // connections. The socket is non-blocking, so the last accept4 fails instead of waiting.
          for (int c; (c = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
            int yes = 1;
            setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            epoll_event ce{EPOLLIN, {.fd = c}};
            epoll_ctl(ep, EPOLL_CTL_ADD, c, &ce);
            // The kernel reuses descriptor numbers, so the slot may still hold half a request from
            // a connection closed earlier. Left there, it would be put in front of the new
            // client's first bytes.
            in[static_cast<size_t>(c) % in.size()].clear();
          }
          continue;
        }
        std::string& buf = in[static_cast<size_t>(fd) % in.size()];
        char chunk[16384];
        // One read per event is enough: epoll is level-triggered here, so bytes beyond the 16 KiB
        // are reported again by the next wait.
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
          ::close(fd);
          continue;
        }
        buf.append(chunk, static_cast<size_t>(got));
        std::string out;
        // Takes as many complete requests out of the buffer as it holds. Pipelined requests are
        // answered together in one send, and an incomplete one stays for the next read.
        for (;;) {
          size_t end = buf.find("\r\n\r\n");
          if (end == std::string::npos) break;
          size_t length = 0;
          // Both names are 16 characters long with the colon and space, hence the fixed offset to
          // the digits. The match must lie before the blank line, so the same text inside a body
          // is not taken for a header.
          for (const char* key : {"Content-Length: ", "content-length: "})
            if (auto at = buf.find(key); at != std::string::npos && at < end)
              length = std::strtoul(buf.c_str() + at + 16, nullptr, 10);
          // The 4 is the blank line itself. With a head of 150 bytes and a length of 80, the
          // request is complete at 234 bytes, and the same 234 are erased below.
          if (buf.size() < end + 4 + length) break;
          buf.erase(0, end + 4 + length);
          out += answer;
        }
        if (!out.empty()) (void)::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
      }
    }
    ::close(ep);
  }
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// --- attack ---------------------------------------------------------------------------------

int connectFrom(const std::string& source, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &local.sin_addr);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// Holds `slow` connections that send a request head one byte at a time and `idle` ones that
// send nothing, from many loopback addresses, reopening every one the server closes.
class Attack {
 public:
  Attack(int port, int slow, int idle) : port_(port) {
    // The first `slow` entries are the slow ones. They all start with fd -1, which run() treats as
    // due for opening, so first connects and reconnects take the same path.
    for (int i = 0; i < slow + idle; ++i) conns_.push_back({-1, i < slow, 0});
    thread_ = std::thread([this] { run(); });
  }
  // conns_ belongs to the worker thread while it runs, without a lock; it is touched here only
  // after the join.
  ~Attack() {
    stop_ = true;
    thread_.join();
    for (auto& c : conns_)
      if (c.fd >= 0) ::close(c.fd);
  }
  int open() const { return open_.load(); }
  // Counts each successful connect, the first ones included, so with nothing closed it equals the
  // number of connections held.
  long reopened() const { return reopened_.load(); }

 private:
  struct Conn {
    int fd;
    bool slow;
    int sent;
  };
  void run() {
    const std::string head = "POST /v1/events HTTP/1.1\r\nHost: bench\r\nX-Slow: ";
    // One round visits each connection, then rests about half a second. A slow connection thus
    // sends roughly two bytes a second, which keeps it from being idle without ever completing a
    // request.
    while (!stop_) {
      int live = 0;
      for (size_t i = 0; i < conns_.size() && !stop_; ++i) {
        Conn& c = conns_[i];
        if (c.fd >= 0) {
          char b[256];
          // Tells whether the server has closed the connection: 0 is an orderly close, and an
          // error other than "nothing to read" means it is gone. Bytes that do arrive, such as an
          // error answer, are dropped.
          ssize_t r = ::recv(c.fd, b, sizeof b, MSG_DONTWAIT);
          if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            ::close(c.fd);
            c.fd = -1;
          }
        }
        if (c.fd < 0) {
          // Forty per address keeps each address under the backend's per-address cap.
          std::string source = "127.0." + std::to_string(10 + i / 40 / 250) + "." + std::to_string(1 + (i / 40) % 250);
          c.fd = connectFrom(source, port_);
          c.sent = 0;
          // A refused connect is not counted as live and is tried again in the next round.
          if (c.fd < 0) continue;
          ++reopened_;
          if (c.slow) (void)::send(c.fd, head.data(), head.size(), MSG_NOSIGNAL);
        } else if (c.slow) {
          // One more byte of a header that never ends.
          (void)::send(c.fd, "a", 1, MSG_NOSIGNAL);
        }
        ++live;
      }
      // Published once per round, so a reader sees the count of the last complete pass and never a
      // half-finished one.
      open_ = live;
      // The rest is cut into slices of 50 ms so that the destructor does not wait the whole half
      // second.
      for (int w = 0; w < 10 && !stop_; ++w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  int port_;
  std::vector<Conn> conns_;
  std::atomic<bool> stop_{false};
  std::atomic<int> open_{0};
  std::atomic<long> reopened_{0};
  std::thread thread_;
};

// A normal client: one keep-alive connection, one request at a time; round trips in ms.
std::vector<double> normalClient(int port, const std::vector<std::string>& requests, int count) {
  std::vector<double> ms;
  int fd = connectFrom("127.0.0.1", port);
  if (fd < 0) return ms;
  // connectFrom hands out a non-blocking socket, but here a recv must wait for the answer. The 5 s
  // receive timeout set below keeps a silent server from hanging the bench: recv then fails and
  // the loop ends.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string buf;
  // Any failure ends the series early, so the result can hold fewer than `count` values. The
  // caller prints the size beside each percentile for that reason.
  for (int i = 0; i < count; ++i) {
    const std::string& req = requests[static_cast<size_t>(i) % requests.size()];
    auto t = Clock::now();
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) break;
    // Clearing loses nothing, because the next request is sent only after the previous answer has
    // been read in full.
    buf.clear();
    bool done = false;
    while (!done) {
      char chunk[65536];
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      buf.append(chunk, static_cast<size_t>(n));
      size_t end = buf.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      auto at = buf.find("Content-Length: ");
      size_t length = at != std::string::npos && at < end ? std::strtoul(buf.c_str() + at + 16, nullptr, 10) : 0;
      // The time runs until the last byte of the body has arrived, so a 700-entry answer is
      // charged for its transfer too.
      done = buf.size() >= end + 4 + length;
    }
    if (!done) break;
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    // A player's client asks now and then, not in a tight loop.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::close(fd);
  return ms;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // The index is p times the count, rounded down: 4,000 values at 0.99 give v[3960]. The min keeps
  // p = 1 within the list.
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Raises the soft limit to the hard one, which needs no privilege. The held connections take one
// descriptor each on the client side, and the server runs in this same process, so both ends draw
// on one limit.
void raiseFileLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: backend_bench [--players N] [--seconds S] [--repeat R] [--connections C] "
                 "[--fetch-connections C] [--server-cores K] [--first-core F] [--sqlite-sync full|normal] [--slow N] "
                 "[--idle N] [--db PATH] [--nice N]\n");
    return 2;
  }
  // Checked before the seeding, so a missing tool is reported at once and not after a long
  // preparation.
  if (std::system("command -v wrk >/dev/null 2>&1") != 0) {
    std::fprintf(stderr, "backend_bench: wrk is not installed (Debian package wrk)\n");
    return 1;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  raiseFileLimit();
  // Before any thread or child starts: they inherit it.
  if (o.niceSet && setpriority(PRIO_PROCESS, 0, o.nice) != 0) std::perror("backend_bench: setpriority");
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  // Leaves at least one core to the clients when there is more than one. The first core is then
  // moved down if the range would pass the end: 2 server cores from core 7 on an 8-core machine
  // start at core 6.
  int serverCores = std::min(o.serverCores, std::max(1, cores - 1));
  int firstCore = std::min(o.firstCore, cores - serverCores);
  // The server, the raw references and everything they start run on cores F..F+K-1; wrk and
  // the attack's clients get the rest.
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c = firstCore; c < firstCore + serverCores; ++c) CPU_SET(c, &set);
  // Applies to this thread and is inherited by the threads and processes it starts later. wrk
  // would inherit it as well, which is why its commands carry a taskset prefix.
  sched_setaffinity(0, sizeof set, &set);
  std::string others;
  for (int c = 0; c < cores; ++c)
    if (c < firstCore || c >= firstCore + serverCores) others += (others.empty() ? "" : ",") + std::to_string(c);
  std::string pinning;
  int wrkThreads = 2;
  // Without taskset, or with a single core, wrk stays on the server's cores with 2 threads.
  // Otherwise it gets one thread per free core, at most 4, which fits the default 4 fetch
  // connections: wrk refuses to run with fewer connections than threads.
  if (cores > serverCores && std::system("command -v taskset >/dev/null 2>&1") == 0) {
    pinning = "taskset -c " + others + " ";
    wrkThreads = std::max(1, std::min(4, cores - serverCores));
  }
  // Moves only the calling thread, and the threads it starts afterwards, to the client cores. It
  // must therefore be called from a client thread; called from main it would move main itself.
  auto pinClients = [&] {
    cpu_set_t rest;
    CPU_ZERO(&rest);
    for (int c = 0; c < cores; ++c)
      if (c < firstCore || c >= firstCore + serverCores) CPU_SET(c, &rest);
    if (cores > serverCores) sched_setaffinity(0, sizeof rest, &rest);
  };

  // The process id keeps simultaneous runs apart. The directory is deleted at the end with the
  // scripts and the default database, while a --db file stays where it was put.
  auto dir = std::filesystem::temp_directory_path() / ("pc-backend-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // Decided before the store is opened, while the presence of the file still tells a database kept
  // from an earlier run from a new one.
  bool reuse = !o.db.empty() && std::filesystem::exists(o.db);
  std::string path = o.db.empty() ? (dir / "bench.db").string() : o.db;
  std::string url = "sqlite:" + path;

  // Seed: N players with a value on each board; the hash is a placeholder, nobody signs in.
  auto t0 = Clock::now();
  std::vector<std::string> tokens;
  std::vector<std::int64_t> otherIds;
  {
    std::string error;
    auto store = backend::openStore(url, 1, backend::RankSource::Memory, error);
    if (!store) {
      std::fprintf(stderr, "backend_bench: %s\n", error.c_str());
      return 1;
    }
    // The count must match exactly, because the tokens and the rank requests are built from the
    // names player0 to player(N-1).
    if (reuse && store->boardSize("LEVEL_PROGRESS") != o.players) {
      std::fprintf(stderr, "backend_bench: %s does not hold %d seeded players\n", path.c_str(), o.players);
      return 1;
    }
    if (!reuse) {
      // The fixed seed gives the same boards in each run with the same N. Level values end at
      // 99,999 while posts reach 200,000, so a player's first post beats the seeded value about
      // three times in four.
      std::mt19937_64 rng(42);
      std::vector<backend::PlayerSeed> seeds;
      seeds.reserve(static_cast<size_t>(o.players));
      for (int i = 0; i < o.players; ++i)
        seeds.push_back({"player" + std::to_string(i),
                         "$argon2id$seeded",
                         {{"LEVEL_PROGRESS", static_cast<std::int64_t>(rng() % 100000)},
                          {"LEVEL_PROGRESS_MULTIPLAYER", static_cast<std::int64_t>(rng() % 500)}}});
      auto imported = store->importPlayers(seeds, 1);
      if (!imported.ok()) {
        std::fprintf(stderr, "backend_bench: seeding failed: %s\n", imported.error.c_str());
        return 1;
      }
    }
    // Spreads the signed-in players over the whole range: a million players and 2,000 tokens give
    // a stride of 500, so player0, player500 and so on up to player999500.
    int stride = std::max(1, o.players / o.tokens);
    for (int i = 0; i < o.tokens; ++i) {
      std::string name = "player" + std::to_string(i * stride);
      auto user = store->findUser(name);
      // The store is given only the SHA-256 of the token; the plain token goes into the wrk
      // script, as a client would send it.
      std::string token = backend::randomToken();
      (void)store->saveSession(backend::sha256Hex(token), {user.value->id, name, 4'000'000'000}, "");
      tokens.push_back(token);
      // The raw SQLite reference writes to the players next to these, leaving the bench's own alone.
      if (auto next = store->findUser("player" + std::to_string(i * stride + 1)); next.value)
        otherIds.push_back(next.value->id);
    }
    // Closed before the raw reference and the server open the same file, so neither measures
    // beside a leftover connection.
    store->close();
  }
  // On a reused database this covers only opening it and creating the sessions, so the seeding
  // RESULT line is left out in that case.
  double seedSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf(
      "%s %d players on 2 boards in %.1f s; sqlite-sync %s; server on %d core(s) from core %d; clients: %s%d wrk "
      "threads; niceness %d; %d runs of %d s per phase\n",
      reuse ? "reused" : "seeded", o.players, seedSeconds, o.fullSync ? "full" : "normal", serverCores, firstCore,
      pinning.c_str(), wrkThreads, getpriority(PRIO_PROCESS, 0), o.repeat,
      o.seconds);

  std::string postScript = (dir / "post.lua").string();
  {
    std::ofstream lua(postScript);
    lua << "local tokens = {\n";
    for (const auto& t : tokens) lua << "  \"" << t << "\",\n";
    // wrk gives each of its threads its own Lua state, so each thread walks through the tokens
    // with its own counter. Lua tables start at 1, hence the + 1: with 2,000 tokens, request 2,000
    // uses tokens[1]. The path comes from the script, so the URL given to wrk needs only host and
    // port.
    lua << "}\n"
           "local n = 0\n"
           "request = function()\n"
           "  n = n + 1\n"
           "  local token = tokens[(n % #tokens) + 1]\n"
           "  local body = '{\"eventKey\":\"LEVEL_PROGRESS_EVENT\",\"attributes\":{\"PROGRESS\":\"' .. math.random(0, "
           "200000) .. '\"}}'\n"
           "  return wrk.format('POST', '/v1/events', {['Authorization'] = 'Bearer ' .. token, ['Content-Type'] = "
           "'application/json'}, body)\n"
           "end\n";
  }
  std::string rankScript = (dir / "rank.lua").string();
  {
    std::ofstream lua(rankScript);
    // math.random includes both ends, so the upper bound is N - 1, the number of the last seeded
    // player.
    lua << "request = function()\n"
           "  return wrk.format('GET', '/v1/leaderboards/LEVEL_PROGRESS/rank?userName=player' .. math.random(0, "
        << o.players - 1
        << "))\n"
           "end\n";
  }

  // References first, while nothing else runs on the server cores.
  std::printf("\n== raw SQLite: the same upsert, batches of %d, sync %s\n", o.connections,
              o.fullSync ? "full" : "normal");
  std::vector<double> rawSqlite;
  for (int r = 0; r < o.repeat; ++r) {
    // The batch equals the number of posting connections: wrk keeps one request in flight per
    // connection, so that is the most posts that can wait for one commit.
    rawSqlite.push_back(rawSqliteUpserts(path, o.fullSync, o.connections, o.seconds, otherIds));
    std::printf("  %.0f upserts/s\n", rawSqlite.back());
  }
  std::printf("\n== raw HTTP: one epoll thread answering the same posts (%d connections)\n", o.connections);
  Phase rawHttp;
  {
    // Lives only in this block: its destructor joins the thread, which frees the server core
    // before the backend starts.
    RawHttpServer raw;
    for (int r = 0; r < o.repeat; ++r)
      rawHttp.add(runWrk(pinning, wrkThreads, o.connections, o.seconds, postScript,
                         "http://127.0.0.1:" + std::to_string(raw.port())));
  }

  backend::Config config;
  config.bind = "127.0.0.1";
  // Port 0 lets the system choose; the number in use comes back in started.port and goes into the
  // URLs below.
  config.port = 0;
  config.database = url;
  config.threads = serverCores;
  config.metricsPort = -1;
  config.authPerSecond = 0;
  config.requestsPerSecond = 0;
  // The same sync setting as in the raw SQLite run, without which the ratio between the two would
  // compare different durability.
  config.sqliteFullSync = o.fullSync;
  backend::Server server;
  auto t1 = Clock::now();
  auto started = server.start(config);
  if (!started.error.empty()) {
    std::fprintf(stderr, "backend_bench: %s\n", started.error.c_str());
    return 1;
  }
  std::printf("\nbackend started (rank index loaded) in %.2f s\n",
              std::chrono::duration<double>(Clock::now() - t1).count());
  std::string base = "http://127.0.0.1:" + std::to_string(started.port);
  std::string fetchUrl = base + "/v1/leaderboards/LEVEL_PROGRESS?entryCount=700";

  Phase posts, fetch, mixed, mixedPosts, rank;
  // The first seconds differ: most posts then beat the seeded values and must be written. The
  // measured runs follow, when (as in a live game) most posts do not beat a player's best.
  std::printf("\n== backend: posting events, warming up (%d connections, not counted)\n", o.connections);
  // Has a Phase of its own, so its rates and errors stay out of the posting figures; only its rate
  // is reported.
  Phase warmup;
  warmup.add(runWrk(pinning, wrkThreads, o.connections, o.seconds, postScript, base));
  std::printf("\n== backend: posting events (%d connections)\n", o.connections);
  for (int r = 0; r < o.repeat; ++r) posts.add(runWrk(pinning, wrkThreads, o.connections, o.seconds, postScript, base));
  std::printf("\n== backend: fetching 700 entries, alone (%d connections)\n", o.fetchConnections);
  for (int r = 0; r < o.repeat; ++r)
    fetch.add(runWrk(pinning, wrkThreads, o.fetchConnections, o.seconds, "", fetchUrl));
  std::printf("\n== backend: fetching 700 entries while posting (%d + %d connections); fetch, then posts\n",
              o.fetchConnections, o.connections);
  for (int r = 0; r < o.repeat; ++r) {
    WrkResult poster;
    // runWrk blocks until wrk ends, so the posts run from a second thread while this one fetches.
    // Fetching takes one wrk thread and posting the rest: of 4, that is 1 and 3. `poster` may be
    // read only after the join.
    std::thread t(
        [&] { poster = runWrk(pinning, std::max(1, wrkThreads - 1), o.connections, o.seconds, postScript, base); });
    mixed.add(runWrk(pinning, 1, o.fetchConnections, o.seconds, "", fetchUrl));
    t.join();
    mixedPosts.add(poster);
  }
  std::printf("\n== backend: rank of a random player of %d (%d connections)\n", o.players, o.fetchConnections);
  for (int r = 0; r < o.repeat; ++r)
    rank.add(runWrk(pinning, wrkThreads, o.fetchConnections, o.seconds, rankScript, base));

  // The normal client asks for ranks and the top of the board, as the game does.
  std::vector<std::string> normalRequests;
  // Steps of 7,919 scatter the names: with a million players they run from player0 and player7919
  // to player388031. The modulo keeps them valid for a smaller N.
  for (int i = 0; i < 50; ++i)
    normalRequests.push_back("GET /v1/leaderboards/LEVEL_PROGRESS/rank?userName=player" +
                             std::to_string((i * 7919) % o.players) + " HTTP/1.1\r\nHost: bench\r\n\r\n");
  normalRequests.push_back("GET /v1/leaderboards/LEVEL_PROGRESS?entryCount=700 HTTP/1.1\r\nHost: bench\r\n\r\n");
  // The list has 51 requests and one of them fetches 700 entries, so nearly 2% of the 4,000 are
  // large. If those are the slowest, the p99 falls among them and not among the rank requests.
  const int normalCount = 4000;
  std::printf("\n== backend: a normal client's round trips, alone and while %d slow and %d idle connections are held\n",
              o.slow, o.idle);
  // Filled by the client thread and read by main only after the join, so they need no lock.
  std::vector<double> quietP99, attackP99;
  int heldOpen = 0;
  long reopened = 0;
  {
    // A separate thread, so that pinning to the client cores leaves main where it is. The
    // connection-holding thread is started from it and inherits the same cores.
    std::thread clients([&] {
      pinClients();
      for (int r = 0; r < o.repeat; ++r) {
        auto quiet = normalClient(started.port, normalRequests, normalCount);
        quietP99.push_back(percentile(quiet, 0.99));
        std::vector<double> underAttack;
        {
          // The block ends its life before the next repeat, so each quiet measurement starts with
          // these connections closed.
          Attack attack(started.port, o.slow, o.idle);
          // Let the attackers take their places before measuring.
          for (int w = 0; w < 100 && attack.open() < (o.slow + o.idle) * 9 / 10; ++w)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          // Measuring starts once nine tenths are held, 3,600 of the default 4,000, or after about
          // 5 s in any case. The number actually held is therefore printed with the result.
          underAttack = normalClient(started.port, normalRequests, normalCount);
          heldOpen = attack.open();
          reopened = attack.reopened();
        }
        attackP99.push_back(percentile(underAttack, 0.99));
        std::printf("  alone: p99 %.3f ms over %zu; under attack (%d held open, %ld connects): p99 %.3f ms over %zu\n",
                    quietP99.back(), quiet.size(), heldOpen, reopened, attackP99.back(), underAttack.size());
        std::fflush(stdout);
      }
    });
    clients.join();
  }
  auto stats = server.connectionStats();
  std::printf("  connections: %llu accepted, %llu refused by a cap, %llu closed by a deadline\n",
              static_cast<unsigned long long>(stats.accepted), static_cast<unsigned long long>(stats.refused),
              static_cast<unsigned long long>(stats.timedOut));

  // Stopped before the directory is removed, since the server may be working on the database
  // inside it. The error_code makes a failed removal harmless to the results instead of throwing.
  server.stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  // An ok phase has a rate above 0 in each run, so passing this check also means that the division
  // by the raw HTTP median is sound.
  if (!posts.ok || !fetch.ok || !mixed.ok || !mixedPosts.ok || !rank.ok || !rawHttp.ok) {
    std::fprintf(stderr, "backend_bench: wrk did not finish\n");
    return 1;
  }
  double rawSqliteRate = median(rawSqlite);
  std::printf("\nmedians of %d runs:\n", o.repeat);
  std::printf(
      "posts: %.0f/s, p99 %.2f ms (raw HTTP on the same core: %.0f/s, x%.2f; raw SQLite upserts: %.0f/s, x%.2f)\n",
      posts.medianRate(), posts.medianP99(), rawHttp.medianRate(), posts.medianRate() / rawHttp.medianRate(),
      rawSqliteRate, posts.medianRate() / rawSqliteRate);
  std::printf("fetch 700 alone: %.0f/s, p99 %.2f ms; while posting: %.0f/s, p99 %.2f ms (posts meanwhile %.0f/s)\n",
              fetch.medianRate(), fetch.medianP99(), mixed.medianRate(), mixed.medianP99(), mixedPosts.medianRate());
  std::printf("rank: %.0f/s, p50 %.3f ms, p99 %.3f ms (Redis ZREVRANK here: 50-62 k/s)\n", rank.medianRate(),
              rank.medianP50(), rank.medianP99());
  std::printf("normal client p99: %.3f ms alone, %.3f ms under attack\n", median(quietP99), median(attackP99));
  if (!reuse) std::printf("RESULT backend_seed_s=%.1f\n", seedSeconds);
  std::printf("RESULT backend_raw_http_posts_per_s=%.0f\n", rawHttp.medianRate());
  std::printf("RESULT backend_raw_sqlite_upserts_per_s=%.0f\n", rawSqliteRate);
  std::printf("RESULT backend_posts_vs_raw_http=%.3f\n", posts.medianRate() / rawHttp.medianRate());
  std::printf("RESULT backend_posts_vs_raw_sqlite=%.3f\n", posts.medianRate() / rawSqliteRate);
  std::printf("RESULT backend_posts_warmup_per_s=%.0f\n", warmup.medianRate());
  std::printf("RESULT backend_post_p99_ms=%.2f\n", posts.medianP99());
  std::printf("RESULT backend_fetch700_alone_per_s=%.0f\n", fetch.medianRate());
  std::printf("RESULT backend_fetch700_alone_p99_ms=%.2f\n", fetch.medianP99());
  std::printf("RESULT backend_rank_p99_ms=%.3f\n", rank.medianP99());
  std::printf("RESULT backend_p99_alone_ms=%.3f\n", median(quietP99));
  std::printf("RESULT backend_posts_per_s=%.0f\n", posts.medianRate());
  // Taken from the phase with posts running beside the fetches; the figures without posts carry
  // "alone" in their names.
  std::printf("RESULT backend_fetch700_p99_ms=%.2f\n", mixed.medianP99());
  std::printf("RESULT backend_rank_per_s=%.0f\n", rank.medianRate());
  std::printf("RESULT backend_p99_under_attack_ms=%.3f\n", median(attackP99));
  // Failed requests make the exit code 1 after the results are printed, so the figures can still
  // be read. Errors in the warm-up and in the raw HTTP reference do not count.
  return (posts.errors || fetch.errors || mixed.errors || mixedPosts.errors || rank.errors) ? 1 : 0;
}
