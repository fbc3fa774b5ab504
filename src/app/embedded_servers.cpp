#include "app/embedded_servers.h"

#include "backend/server.h"
#include "server/rooms/embedded.h"

namespace app {

namespace {
class Backend final : public EmbeddedServer {
 public:
  backend::Server server;
  void stop() override { server.stop(); }
};

class Rooms final : public EmbeddedServer {
 public:
  explicit Rooms(pc::rooms::EmbeddedRooms r) : rooms(std::move(r)) {}
  pc::rooms::EmbeddedRooms rooms;
  void stop() override {
    if (rooms.server) rooms.server->stop();
  }
};
}  // namespace

std::unique_ptr<EmbeddedServer> startEmbeddedBackend(int port, const std::string& sqlitePath, std::string& error) {
  auto r = std::make_unique<Backend>();
  backend::Config cfg;
  cfg.bind = "127.0.0.1";
  cfg.port = port;
  cfg.threads = 2;
  cfg.metricsPort = -1;  // no scrape listener for the game's own backend
  cfg.database = "sqlite:" + sqlitePath;
  auto started = r->server.start(cfg);
  if (!started.error.empty()) {
    error = started.error;
    return nullptr;
  }
  return r;
}

std::unique_ptr<EmbeddedServer> startEmbeddedRooms(uint16_t port, std::string& error) {
  auto rooms = pc::rooms::startEmbeddedRooms(port);
  if (!rooms.ownServer()) {
    error = "another instance serves port " + std::to_string(port);
    return nullptr;
  }
  return std::make_unique<Rooms>(std::move(rooms));
}

}  // namespace app
