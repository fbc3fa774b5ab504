#pragma once
// The room service's WebSocket side, for browsers (Boost.Beast): each binary WebSocket message
// is one transport packet, prefixed by its channel byte (0 reliable, 1 placement), carrying the
// same length-framed messages as an ENet packet. A drop closes the socket with the close code
// 4000 + the drop reason. Everything runs on the caller's thread, inside poll(), so the room
// server's loop drives ENet and WebSocket peers through the same service.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pc::rooms {

using PeerId = uint32_t;

class WebSocketListener {
 public:
  struct Handlers {
    // A new peer from `address` (its IP, as ENet peers give theirs); 0 refuses it (the server
    // is full). The handler may already close() the id it returns (the address's cap).
    std::function<PeerId(const std::string& address)> opened;
    std::function<void(PeerId, uint8_t channel, const uint8_t* data, size_t size)> received;
    std::function<void(PeerId)> closed;  // the peer went away (never called for close())
  };
  // Close codes: 4000 + the drop reason the server gave.
  static constexpr uint16_t kCloseCodeBase = 4000;

  WebSocketListener(Handlers handlers, std::function<void(const std::string&)> log);
  ~WebSocketListener();
  WebSocketListener(const WebSocketListener&) = delete;
  WebSocketListener& operator=(const WebSocketListener&) = delete;

  // Listens on `bindAddress`:`port` (0: any free port); the bound port, or nothing with `error`.
  std::optional<uint16_t> start(const std::string& bindAddress, uint16_t port, std::string* error);
  // Runs every handler that is ready, without waiting.
  void poll();
  bool owns(PeerId peer) const;
  // Queues one packet for `peer` on `channel`.
  void send(PeerId peer, uint8_t channel, const std::vector<uint8_t>& packet);
  // Closes `peer` with 4000 + `reason` once what is queued for it has left.
  void close(PeerId peer, uint32_t reason);
  // Closes every peer with 4000 + `reason` and runs until they are closed or `seconds` pass.
  void shutdown(uint32_t reason, double seconds);
  size_t connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc::rooms
