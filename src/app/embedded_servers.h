#pragma once
// The servers run inside this process on 127.0.0.1 (built only with the servers): the game
// backend and the room service, each joined instead when another local instance holds its port.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace app {

class EmbeddedServer {
 public:
  virtual ~EmbeddedServer() = default;
  virtual void stop() = 0;
  // The port it serves (the chosen one when asked for 0).
  virtual int port() const = 0;
};

// Starts the backend on 127.0.0.1:`port` with its SQLite file at `sqlitePath`. When it
// cannot, the error says what really failed: AlreadyServed (another plumecross backend answers
// on that port: use it), AddressInUse (another program holds the port), or the backend's own
// error (its database, say) with code Io.
pc::Result<std::unique_ptr<EmbeddedServer>> startEmbeddedBackend(int port, const std::string& sqlitePath);

// Starts the room service on 127.0.0.1:`port`, with browsers' WebSocket listener on
// `webSocketPort` (left out when only that port is taken); the errors as for the backend
// (AlreadyServed when another room service answers there).
pc::Result<std::unique_ptr<EmbeddedServer>> startEmbeddedRooms(uint16_t port,
                                                               std::optional<uint16_t> webSocketPort = std::nullopt);

// Whether `port` on 127.0.0.1 can be bound now (TCP or UDP); the errno of the failed bind
// otherwise (EADDRINUSE for a port another socket holds).
int localPortBindError(int port, bool udp);

}  // namespace app
