#pragma once
// The servers run inside this process on 127.0.0.1 (built only with the servers): the game
// backend and the room service, each joined instead when another local instance holds its port.
#include <cstdint>
#include <memory>
#include <string>

namespace app {

class EmbeddedServer {
 public:
  virtual ~EmbeddedServer() = default;
  virtual void stop() = 0;
};

// Starts the backend on 127.0.0.1:`port` with its SQLite file at `sqlitePath`. Null with
// `error` set when it cannot (the port is taken: another instance may run it already).
std::unique_ptr<EmbeddedServer> startEmbeddedBackend(int port, const std::string& sqlitePath, std::string& error);

// Starts the room service on 127.0.0.1:`port`; null when another local instance already
// serves that port (the game then uses that one) or, with `error` set, when it cannot.
std::unique_ptr<EmbeddedServer> startEmbeddedRooms(uint16_t port, std::string& error);

}  // namespace app
