#pragma once
// The game's embedded default: the room service inside the game's own process on 127.0.0.1,
// unless another local instance already serves that port, which the game then joins.
#include <cstdint>
#include <memory>
#include <string>

#include "server/rooms/room_server.h"

namespace pc::rooms {

struct EmbeddedRooms {
  std::unique_ptr<RoomServer> server;  // null when another instance holds the port
  uint16_t port = 0;                   // where the game connects
  bool ownServer() const { return server != nullptr; }
};

// Starts the service on 127.0.0.1:`port` (0: any free port) with `config`'s limits and log (and
// its WebSocket port when set; when only that port is taken the service starts without it).
EmbeddedRooms startEmbeddedRooms(uint16_t port, ServerConfig config = {});

}  // namespace pc::rooms
