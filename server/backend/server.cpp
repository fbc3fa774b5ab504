/*
 * Brings the backend up and down in a fixed order: lock, store, HTTP server and API, listeners,
 * and last the run call that starts serving. All state sits in one Impl, which is replaced by a
 * fresh one at each start, after a failed listen and after a stop, so nothing carries over between
 * runs. Stopping goes the other way: the HTTP server ends first, then the store closes, then the
 * objects are released.
 */
#include "backend/server.h"

#include "backend/api.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace backend {
namespace {

// Cores this process may run on (taskset and cgroups included).
int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

// Holds an exclusive lock beside an SQLite file: the rank index in memory is only right while
// one backend process writes the file.
class FileLock {
 public:
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool lock(const std::string& databasePath, std::string& error) {
    std::string path = databasePath + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      error = "cannot create the lock file " + path + ": " + std::strerror(errno);
      return false;
    }
    // LOCK_NB makes a second process fail at once instead of waiting. The kernel drops the lock
    // when its holder exits, so a leftover lock file does not block the next start.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      char pid[32] = {};
      ssize_t n = ::pread(fd_, pid, sizeof pid - 1, 0);
      // The file can still be empty if the holder has locked it but not yet written its process
      // id; the message then shows "?".
      std::string holder = n > 0 ? std::string(pid, static_cast<size_t>(n)) : "?";
      while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
      error = "the database " + databasePath + " is already in use by another plumecross-backend (process " + holder +
              "); stop that one or give this one another database";
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    // The id only serves the error message, so a failed write does not fail the lock. Truncating
    // first matters: writing 99 over 12345 would otherwise leave digits of the old id behind.
    if (::ftruncate(fd_, 0) == 0) (void)::pwrite(fd_, pid.data(), pid.size(), 0);
    return true;
  }

 private:
  int fd_ = -1;
};

}  // namespace

// Members are destroyed in reverse order, so the HTTP server goes before the API, the API before
// the store, and the lock is released last.
struct Server::Impl {
  Config config;
  FileLock lock;
  std::unique_ptr<Store> store;
  std::unique_ptr<Api> api;
  std::unique_ptr<HttpServer> http;
  int port = 0;
  bool running = false;
};

Server::Server() : impl_(std::make_unique<Impl>()) {}
Server::~Server() { stop(); }

Server::Started Server::start(const Config& config) {
  if (impl_->running) return {0, 0, "the server is already running"};
  impl_ = std::make_unique<Impl>();
  Impl& s = *impl_;
  s.config = config;
  if (config.tlsCert.empty() != config.tlsKey.empty()) return {0, 0, "tls-cert and tls-key must be given together"};
  std::string error;
  // "sqlite:data.db" gives the path "data.db", locked as "data.db.lock". With another rank source
  // no lock is taken.
  if (config.database.rfind("sqlite:", 0) == 0 && config.database.size() > 7 &&
      config.rankSource == RankSource::Memory && !s.lock.lock(config.database.substr(7), error))
    return {0, 0, error};
  s.store = openStore(config.database, config.readConnections, config.rankSource, error, config.sqliteFullSync,
                      static_cast<size_t>(std::max(1, config.maxEntryCount)));
  if (!s.store) return {0, 0, error};

  HttpLimits limits;
  limits.maxHeaderBytes = config.maxHeaderBytes;
  limits.maxHeaderCount = config.maxHeaderCount;
  limits.maxBodyBytes = config.maxBodyBytes;
  limits.headerSeconds = config.headerTimeoutSeconds;
  limits.bodySeconds = config.bodyTimeoutSeconds;
  limits.keepAliveSeconds = config.keepAliveSeconds;
  limits.maxConnections = config.maxConnections;
  limits.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
  // Behind a proxy every connection comes from it: the proxy is not one client.
  if (!config.proxyHeader.empty()) limits.uncappedAddresses = config.trustedProxies;
  int threads = config.threads > 0 ? config.threads : usableCores();
  s.http = std::make_unique<HttpServer>(threads, limits);
  s.api = std::make_unique<Api>(s.config, *s.store);
  HttpServer* http = s.http.get();
  s.api->setConnectionStats([http] { return http->stats(); });

  // Undoes a start whose store is already open. The HTTP server goes first because listen was
  // handed the API, and the fresh Impl releases the lock, so start can be tried again.
  auto fail = [&](const std::string& message) {
    s.http.reset();
    s.api.reset();
    s.store->close();
    s.store.reset();
    impl_ = std::make_unique<Impl>();
    return Started{0, 0, message};
  };
  int port = s.http->listen(config.bind, config.port, *s.api, error, config.tlsCert, config.tlsKey);
  if (port <= 0) return fail(error);
  int metricsPort = 0;
  if (config.metricsPort >= 0) {
    metricsPort = s.http->listen(config.metricsBind, config.metricsPort, s.api->metricsHandler(), error);
    if (metricsPort <= 0) return fail("metrics listener: " + error);
  }
  // Runs only once both listeners are bound, so a failure on the metrics port never leaves the
  // public one serving.
  s.http->run();
  s.port = port;
  s.running = true;
  return {port, metricsPort, ""};
}

void Server::stop() {
  Impl& s = *impl_;
  if (!s.running) return;
  // Answers in flight finish (their writes commit first); idle connections close at once.
  s.http->stop(std::chrono::milliseconds(
      static_cast<long>(1000 * (s.config.headerTimeoutSeconds + s.config.bodyTimeoutSeconds + 10))));
  // Closed after the HTTP server has stopped, so the writes of the last requests still find an
  // open store.
  s.store->close();
  s.http.reset();
  s.api.reset();
  s.store.reset();
  // A fresh state, which also lets go of the database's lock.
  impl_ = std::make_unique<Impl>();
}

int Server::port() const { return impl_->port; }

// There is no HTTP server before a start or after a stop; the counters are then default values.
HttpStats Server::connectionStats() const { return impl_->http ? impl_->http->stats() : HttpStats{}; }

}  // namespace backend
