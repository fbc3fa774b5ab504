#include "server/rooms/embedded.h"

namespace pc::rooms {

EmbeddedRooms startEmbeddedRooms(uint16_t port, ServerConfig config) {
  config.bindAddress = "127.0.0.1";
  config.port = port;
  config.maxPeers = std::min<size_t>(config.maxPeers, 64);  // a few local players, not a deployment
  EmbeddedRooms out;
  out.port = port;
  auto server = std::make_unique<RoomServer>(config);
  std::string error;
  auto bound = server->start(&error);
  if (!bound && config.webSocketPort) {
    // The WebSocket port may be taken on its own (another program): browsers then cannot use
    // this instance, desktop players still can.
    config.webSocketPort.reset();
    server = std::make_unique<RoomServer>(config);
    bound = server->start(&error);
  }
  if (bound) {
    out.port = *bound;
    out.server = std::move(server);
  }
  // A port that cannot be bound is taken: another local instance serves it, and the client
  // finds out when it connects.
  return out;
}

}  // namespace pc::rooms
