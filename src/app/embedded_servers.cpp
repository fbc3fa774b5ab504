/*
 * Starts the game backend or the room service inside this process and, when that fails, works out
 * why. The start is tried first; only after a failure does a trial bind show whether the port is
 * held, and a short probe in the server's own protocol then tells another instance from a foreign
 * program. The probes block the caller, for about two seconds at worst while they wait for an
 * answer.
 */
#include "app/embedded_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "backend/server.h"
#include "net/client.h"
#include "net/http/http_json_client.h"
#include "server/rooms/embedded.h"

namespace app {

namespace {
class Backend final : public EmbeddedServer {
 public:
  backend::Server server;
  void stop() override { server.stop(); }
  int port() const override { return server.port(); }
};

class Rooms final : public EmbeddedServer {
 public:
  explicit Rooms(pc::rooms::EmbeddedRooms r) : rooms(std::move(r)) {}
  pc::rooms::EmbeddedRooms rooms;
  void stop() override {
    // Does nothing when the EmbeddedRooms holds no server of its own.
    if (rooms.server) rooms.server->stop();
  }
  int port() const override { return rooms.port; }
};

constexpr double kProbeSeconds = 1.0;  // how long a peer on the port has to say who it is

// A plumecross backend answers /healthz with a JSON status (ok, or degraded while its writes fail).
bool backendAnswers(int port) {
  pc::http::HttpJsonClientOptions o;
  o.baseUrl = "http://127.0.0.1:" + std::to_string(port);
  o.connectTimeoutSeconds = kProbeSeconds;
  o.readTimeoutSeconds = kProbeSeconds;
  std::mutex mu;
  std::condition_variable cv;
  bool answered = false, ours = false;
  // Declared after the mutex, the condition variable and the flags that its callback captures by
  // reference, so it is destroyed before them.
  pc::http::HttpJsonClient client(o);
  client.get("/healthz", [&](pc::http::HttpJsonResponse r) {
    std::lock_guard lock(mu);
    answered = true;
    // The HTTP status is not looked at: a degraded backend still counts as ours when its JSON
    // object has both keys. A foreign web server that answers with an HTML page does not.
    ours = r.error.empty() && r.body.is_object() && r.body.contains("status") && r.body.contains("available");
    cv.notify_all();
  });
  std::unique_lock lock(mu);
  // Waits at most 1.0 * 2 = 2 seconds. The predicate also covers an answer that came before the
  // wait began; on a timeout `ours` is still false.
  cv.wait_for(lock, std::chrono::duration<double>(kProbeSeconds * 2), [&] { return answered; });
  return ours;
}

// A plumecross room service welcomes a client that says hello.
bool roomsAnswer(uint16_t port) {
  pc::net::Client client;
  bool done = false, ours = false;
  // Either callback ends the loop below, but only a welcome sets `ours`, so a refusal or a timeout
  // counts as not ours.
  client.callbacks.connected = [&] { done = ours = true; };
  client.callbacks.connectFailed = [&](const std::string&) { done = true; };
  client.setConnectTimeout(kProbeSeconds);
  auto start = std::chrono::steady_clock::now();
  auto now = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  client.connect("127.0.0.1", port, "port-probe");
  // The client is stepped by this loop, on a clock that starts near zero. The limit is twice the
  // connect timeout, so the client's own timeout normally comes first.
  while (!done && now() < kProbeSeconds * 2) {
    client.service(now());
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  client.disconnect();
  return ours;
}

pc::Error portTaken(const std::string& what, int port, bool served) {
  if (served)
    return pc::makeError(pc::Errc::AlreadyServed,
                         "another plumecross instance serves the " + what + " on port " + std::to_string(port));
  return pc::makeError(pc::Errc::AddressInUse, "port " + std::to_string(port) + " is taken by another program (not a " +
                                                   what + "); set another port in the config file");
}
}  // namespace

// Binds a throwaway socket and closes it again, so the answer holds only for that moment. A
// failure to create the socket is returned as an errno too.
int localPortBindError(int port, bool udp) {
  int fd = socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
  if (fd < 0) return errno;
  if (!udp) {
    int one = 1;  // as a listening server would: a port in TIME_WAIT is free
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  // errno is saved before close(), which may overwrite it.
  int err = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
  close(fd);
  return err;
}

pc::Result<std::unique_ptr<EmbeddedServer>> startEmbeddedBackend(int port, const std::string& sqlitePath) {
  auto r = std::make_unique<Backend>();
  backend::Config cfg;
  cfg.bind = "127.0.0.1";
  cfg.port = port;
  cfg.threads = 4;
  cfg.metricsPort = -1;  // no scrape listener for the game's own backend
  cfg.database = "sqlite:" + sqlitePath;
  auto started = r->server.start(cfg);
  if (started.error.empty()) return std::unique_ptr<EmbeddedServer>(std::move(r));
  // Port 0 asks for any free port, so it cannot be taken and is not checked. If the trial bind
  // succeeds or fails for another reason, the backend's own error is reported, for example one
  // from its database.
  if (port != 0 && localPortBindError(port, false) == EADDRINUSE)
    return portTaken("game backend", port, backendAnswers(port));
  return pc::makeError(pc::Errc::Io, "the game backend did not start: " + started.error);
}

pc::Result<std::unique_ptr<EmbeddedServer>> startEmbeddedRooms(uint16_t port, std::optional<uint16_t> webSocketPort) {
  pc::rooms::ServerConfig config;
  config.webSocketPort = webSocketPort;
  auto rooms = pc::rooms::startEmbeddedRooms(port, config);
  if (rooms.ownServer()) return std::unique_ptr<EmbeddedServer>(std::make_unique<Rooms>(std::move(rooms)));
  // The room service's port is UDP, so the trial bind must be UDP as well: a TCP socket on the
  // same number would not conflict.
  if (port != 0 && localPortBindError(port, true) == EADDRINUSE)
    return portTaken("room service", port, roomsAnswer(port));
  return pc::makeError(pc::Errc::Io, "the room service did not start on port " + std::to_string(port));
}

}  // namespace app
