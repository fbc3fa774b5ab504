/*
 * Starts a backend::Server on the loopback address and hands it back behind the EmbeddedBackend
 * interface.
 */
#include "app/embedded_backend.h"

#include "backend/server.h"

namespace app {

namespace {
class Running final : public EmbeddedBackend {
 public:
  backend::Server server;
  void stop() override { server.stop(); }
};
}  // namespace

std::unique_ptr<EmbeddedBackend> startEmbeddedBackend(int port, const std::string& sqlitePath, std::string& error) {
  auto r = std::make_unique<Running>();
  backend::Config cfg;
  cfg.bind = "127.0.0.1";
  cfg.port = port;
  cfg.threads = 4;
  cfg.database = "sqlite:" + sqlitePath;
  auto started = r->server.start(cfg);
  // A non-empty text is the only sign of failure; returning null also destroys the server that did
  // not start.
  if (!started.error.empty()) {
    error = started.error;
    return nullptr;
  }
  return r;
}

}  // namespace app
