#pragma once
// The backend's HTTP/1.1 server: asynchronous (Boost.Beast on Asio), one I/O thread per core,
// plain or TLS listeners. Every connection is bounded: head and body deadlines, an idle
// keep-alive timeout, header count and size, body size (in every transfer encoding), a cap on
// connections per client address and in all. Beast stays inside http_server.cpp.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backend {

using HttpClock = std::chrono::steady_clock;

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // the target up to '?', still percent-encoded
  std::string query;   // after '?', without it
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string peer;  // the TCP peer's address
  bool keepAlive = true;
  HttpClock::time_point start;  // when the head had arrived
  // The first header of that name (case-insensitive), or "".
  std::string_view header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  // When set, the body instead of `body`: one immutable buffer that every answer carrying it
  // writes from, without a copy (a cached list).
  std::shared_ptr<const std::string> sharedBody;
  std::vector<std::pair<std::string, std::string>> headers;
  bool close = false;  // close the connection after this answer
  // A HEAD-style answer: headers (with the body's length) but no body bytes.
  bool headOnly = false;
};

using HttpDone = std::function<void(HttpResponse)>;

// What a listener serves. `handle` may answer at once or later, from any thread, exactly once;
// `request` stays valid until `done` is called.
class HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  virtual void handle(const HttpRequest& request, HttpDone done) = 0;
  // The answer to a request the server refused itself (400, 413, 431, 503); `request` holds
  // what was read of it.
  virtual HttpResponse refusal(const HttpRequest& request, int status) = 0;
  // Called once per answer, as it is written, with the time since the head arrived.
  virtual void answered(const HttpRequest& request, const HttpResponse& response, double seconds) = 0;
};

struct HttpLimits {
  std::size_t maxHeaderBytes = 8192;
  std::size_t maxHeaderCount = 64;
  std::size_t maxBodyBytes = 16384;
  double headerSeconds = 10;    // the whole request head, from its first byte
  double bodySeconds = 10;      // the whole body, after the head
  double keepAliveSeconds = 5;  // idle time before a connection's next request (and a new one's first)
  double writeSeconds = 10;     // writing one answer
  int maxConnections = 10000;
  int maxConnectionsPerAddress = 256;
  std::vector<std::string> uncappedAddresses;  // peers the per-address cap skips (trusted proxies)
};

struct HttpStats {
  std::uint64_t open = 0;      // connections open now
  std::uint64_t accepted = 0;  // connections accepted in all
  std::uint64_t refused = 0;   // connections closed at once by a connection cap
  std::uint64_t timedOut = 0;  // connections closed by a deadline
  std::uint64_t headerTooLarge = 0;
  std::uint64_t bodyTooLarge = 0;
};

class HttpServer {
 public:
  explicit HttpServer(int ioThreads, HttpLimits limits);
  ~HttpServer();  // stops if running
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds a listener; the bound port, or 0 with `error` set. TLS when cert and key are given.
  int listen(const std::string& bind, int port, HttpHandler& handler, std::string& error,
             const std::string& tlsCert = "", const std::string& tlsKey = "");
  // Starts the I/O threads.
  void run();
  // Stops accepting, closes idle connections, lets answers in flight finish (waiting at most
  // `grace`), then ends the I/O threads. Idempotent.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(15000));
  HttpStats stats() const;

  struct Impl;  // the sessions reach it

 private:
  std::unique_ptr<Impl> impl_;
};

// Percent-decodes `text` ('+' stays); false on a malformed escape.
bool percentDecode(std::string_view text, std::string& out);
// The value of `name` in a query string (percent-decoded, '+' as space), or empty when absent.
std::optional<std::string> queryValue(std::string_view query, std::string_view name);

}  // namespace backend
