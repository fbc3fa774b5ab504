#pragma once
// The room service on ENet: binds a UDP port, runs the service on a thread of its own, packs
// each peer's outgoing messages into as few packets as possible, and logs a stats line
// periodically. Tests and the game start it in-process; plumecross-rooms is a thin main.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "server/rooms/room_service.h"

namespace pc::rooms {

// A default-made config holds the declared defaults (room_settings.cpp).
struct ServerConfig {
  ServerConfig();
  std::string bindAddress;
  uint16_t port;  // 0: an ephemeral port, see RoomServer::port()
  // The WebSocket listener for browsers (TCP, same bind address): off when unset; 0 picks a
  // free port, see RoomServer::webSocketPort().
  std::optional<uint16_t> webSocketPort;
  size_t maxPeers;
  ServiceLimits limits;
  double statsIntervalSeconds;  // 0: no stats line
  // Where the server logs, tagged "rooms" (null: the process log); written from its thread.
  Log* log = nullptr;
};

struct ServerStats {
  size_t rooms = 0;
  size_t peers = 0;
  uint64_t messagesIn = 0;
  uint64_t messagesOut = 0;
  uint64_t packetsOut = 0;
  uint64_t drops = 0;
  double cpuSeconds = 0;  // CPU time the service thread has used (user and system)
};

class RoomServer {
 public:
  explicit RoomServer(ServerConfig config);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // Binds and starts the service thread. Returns the bound port, or nothing with `error` set.
  std::optional<uint16_t> start(std::string* error = nullptr);
  // Disconnects every peer and joins the thread; safe to call twice.
  void stop();
  uint16_t port() const { return port_; }
  // The bound WebSocket port; 0 when the listener is off.
  uint16_t webSocketPort() const { return wsPort_; }
  bool running() const { return running_; }
  ServerStats stats() const;

 private:
  struct Impl;
  void loop();
  ServerConfig config_;
  std::unique_ptr<Impl> impl_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> running_{false};
  uint16_t port_ = 0;
  uint16_t wsPort_ = 0;
  mutable std::mutex statsMutex_;
  ServerStats stats_;
};

}  // namespace pc::rooms
