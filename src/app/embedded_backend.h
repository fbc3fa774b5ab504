#pragma once
// The game backend run inside this process on 127.0.0.1 (built only with the servers).
#include <memory>
#include <string>

namespace app {

class EmbeddedBackend {
 public:
  virtual ~EmbeddedBackend() = default;
  virtual void stop() = 0;
};

// Starts the backend on 127.0.0.1:`port` with its SQLite file at `sqlitePath`. Null with
// `error` set when it cannot (the port is taken: another instance may run it already).
std::unique_ptr<EmbeddedBackend> startEmbeddedBackend(int port, const std::string& sqlitePath, std::string& error);

}  // namespace app
