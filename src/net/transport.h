#pragma once
// The one seam between the client and the network: packets in, packets out, on two channels
// (reliable ordered, and unreliable sequenced for placement). ENet implements it on the
// desktop; a WebSocket transport can implement it for the browser.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pc::net {

struct TransportEvent {
  enum Kind { Connected, ConnectFailed, Received, Disconnected } kind = Received;
  uint8_t channel = 0;
  std::vector<uint8_t> data;  // Received: one packet
  uint32_t code = 0;          // Disconnected: the server's drop reason (0 when none was given)
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Starts connecting; false (with `error`) when it cannot even start, e.g. an unknown host.
  virtual bool connect(const std::string& host, uint16_t port, std::string& error) = 0;
  // Queues one packet; channel 0 is reliable and ordered, channel 1 unreliable and sequenced.
  virtual void send(uint8_t channel, const std::vector<uint8_t>& packet) = 0;
  // Sends what is queued and appends what has arrived since the last poll.
  virtual void poll(std::vector<TransportEvent>& out) = 0;
  // Starts a graceful disconnect; no Disconnected event follows for a local disconnect.
  virtual void disconnect() = 0;
};

// The platform's transport: ENet over UDP on the desktop; null where none is built in yet.
std::unique_ptr<Transport> makeDefaultTransport();

}  // namespace pc::net
