#pragma once
// plumecross-backend as a library: start it on a port, stop it, from any thread.

#include "backend/config.h"
#include "backend/http_server.h"

#include <memory>
#include <string>

namespace backend {

class Server {
 public:
  struct Started {
    int port = 0;         // the bound port (the chosen one when config.port is 0)
    int metricsPort = 0;  // the metrics listener's port, 0 when it is off
    std::string error;    // empty on success
  };

  Server();
  ~Server();  // stops the server if it runs
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the database, binds and serves on a thread of its own; returns once it accepts requests.
  Started start(const Config& config);
  // Stops accepting, lets requests in flight finish, commits every queued write and closes the
  // database. Idempotent.
  void stop();
  // The bound port while running, else 0.
  int port() const;
  // Connection counters of the public listener.
  HttpStats connectionStats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace backend
