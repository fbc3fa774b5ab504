#include "backend/server.h"

#include "backend/api.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace backend {
namespace {

constexpr int kListenBacklog = 1024;
constexpr size_t kKeepAliveRequests = 100000;

// Reaches the listening socket, whose backlog the library fixes at 5.
template <class Base>
class Listener : public Base {
public:
  using Base::Base;
  void widenBacklog() {
    // listen() on a listening socket only changes its backlog.
    if (this->svr_sock_ != INVALID_SOCKET) ::listen(this->svr_sock_, kListenBacklog);
  }
};

} // namespace

struct Server::Impl {
  Config config;
  std::unique_ptr<Store> store;
  std::unique_ptr<Api> api;
  std::unique_ptr<httplib::Server> http;
  std::thread thread;
  int port = 0;
};

Server::Server() : impl_(std::make_unique<Impl>()) {}
Server::~Server() { stop(); }

Server::Started Server::start(const Config& config) {
  if (impl_->http) return {0, "the server is already running"};
  Impl& s = *impl_;
  s.config = config;
  std::string error;
  s.store = openStore(config.database, config.readConnections, config.rankSource, error, config.sqliteFullSync);
  if (!s.store) return {0, error};

  if (config.tlsCert.empty() != config.tlsKey.empty()) {
    s.store.reset();
    return {0, "tls-cert and tls-key must be given together"};
  }
  std::function<void()> widen;
  if (!config.tlsCert.empty()) {
    auto tls = std::make_unique<Listener<httplib::SSLServer>>(config.tlsCert.c_str(), config.tlsKey.c_str());
    if (!tls->is_valid()) {
      s.store.reset();
      return {0, "cannot load the TLS certificate or key"};
    }
    auto* raw = tls.get();
    widen = [raw] { raw->widenBacklog(); };
    s.http = std::move(tls);
  } else {
    auto plain = std::make_unique<Listener<httplib::Server>>();
    auto* raw = plain.get();
    widen = [raw] { raw->widenBacklog(); };
    s.http = std::move(plain);
  }
  httplib::Server& http = *s.http;
  // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which would let a second
  // backend bind the same port and silently take half of its connections.
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http.set_tcp_nodelay(true);
  http.set_keep_alive_max_count(kKeepAliveRequests);
  http.set_keep_alive_timeout(config.keepAliveSeconds);
  http.set_read_timeout(10);
  http.set_write_timeout(10);
  http.set_payload_max_length(config.maxBodyBytes);
  int threads = config.threads;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.api = std::make_unique<Api>(s.config, *s.store);
  s.api->install(http);

  int port = config.port == 0 ? http.bind_to_any_port(config.bind) : (http.bind_to_port(config.bind, config.port) ? config.port : -1);
  if (port <= 0) {
    s.http.reset();
    s.api.reset();
    s.store.reset();
    return {0, "cannot listen on " + config.bind + ":" + std::to_string(config.port)};
  }
  widen();
  s.port = port;
  s.thread = std::thread([&http] { http.listen_after_bind(); });
  // Requests are accepted as soon as the socket listens; this only waits for the loop to run.
  for (int i = 0; i < 5000 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return {port, ""};
}

void Server::stop() {
  Impl& s = *impl_;
  if (!s.http) return;
  s.http->stop();
  if (s.thread.joinable()) s.thread.join();
  s.store->close();
  s.http.reset();
  s.api.reset();
  s.store.reset();
  s.port = 0;
}

int Server::port() const { return impl_->port; }

} // namespace backend
