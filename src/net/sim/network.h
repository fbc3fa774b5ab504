#pragma once
// An in-memory network for tests: one fake clock, client transports (the `Transport` seam the
// real client runs on) and server hosts (listening on a host name and port), and links between
// them that carry datagrams with seeded faults (faults.h). Nothing reads the wall clock and
// nothing sleeps: a datagram sent at fake time t with a latency L is deliverable at t + L, and
// the same seed and the same calls give the same deliveries, every run.
//
//   sim::Network net(/*seed=*/7);
//   sim::Host& server = net.listen("127.0.0.1", 5055);
//   auto transport = net.makeTransport(sim::LinkFaults::withLatency(0.02));
//   transport->connect("127.0.0.1", 5055, error);   // the Transport seam, as over ENet
//   net.advance(0.016);                              // time passes only here
//   server.poll(events); transport->poll(events);    // what arrived by now
//
// Connecting to a port nobody listens on goes unanswered until the link's timeout (then
// ConnectFailed, as over UDP); a host that is full refuses at once; an unknown host name (not an
// IP literal, "localhost" or a listened-on name) cannot even start. Transports and hosts may
// outlive the Network object (they share its state).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/sim/faults.h"
#include "net/transport.h"

namespace pc::net::sim {

struct State;
using ConnectionId = uint32_t;

// Per-link counters, for tests that want to see the faults at work.
struct LinkStats {
  uint64_t sent = 0;        // datagrams handed to the link (both directions, resends excluded)
  uint64_t lost = 0;        // transmissions lost on the way
  uint64_t resent = 0;      // reliable resends
  uint64_t duplicated = 0;  // extra copies made
  uint64_t discarded = 0;   // copies the receiver dropped (duplicates, stale sequenced updates)
  uint64_t delivered = 0;   // datagrams handed to the application
};

// A client transport on the simulated network. Hand it to pc::net::Client (keep a raw pointer
// to change its faults or cut the link later).
class SimTransport : public Transport {
 public:
  ~SimTransport() override;
  bool connect(const std::string& host, uint16_t port, std::string& error) override;
  void send(uint8_t channel, const std::vector<uint8_t>& packet) override;
  void poll(std::vector<TransportEvent>& out) override;
  void disconnect() override;

  // Faults of this transport's links from now on (both directions).
  void setFaults(const LinkFaults& faults);
  const LinkFaults& faults() const;
  // A cut link loses everything both ways until it is mended; past the timeout the connection
  // is lost on both sides.
  void setLinkDown(bool down);
  bool connected() const;
  LinkStats stats() const;

 private:
  friend class Network;
  explicit SimTransport(std::shared_ptr<State> state, uint32_t endpoint);
  std::shared_ptr<State> state_;
  uint32_t endpoint_;
};

// A server's side of the network: one listening address, many connections.
class Host {
 public:
  struct Event {
    enum Kind { Connected, Received, Disconnected } kind = Received;
    ConnectionId connection = 0;
    uint8_t channel = 0;
    std::vector<uint8_t> data;  // Received: one packet
  };
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Appends what has arrived by the network's current time.
  void poll(std::vector<Event>& out);
  // Queues one packet for a connection (dropped when it is gone).
  void send(ConnectionId connection, uint8_t channel, const std::vector<uint8_t>& packet);
  // Disconnects, telling the client `code` after what was already sent; no event follows here.
  void disconnect(ConnectionId connection, uint32_t code);
  // Connections beyond this are refused (default: no limit).
  void setMaxConnections(size_t n);
  size_t connectionCount() const;
  const std::string& hostName() const { return hostName_; }
  uint16_t port() const { return port_; }
  // Stops listening and forgets every connection without a word: its clients find out only at
  // their links' timeout, as when a server process dies.
  void crash();

 private:
  friend class Network;
  Host(std::shared_ptr<State> state, uint32_t id, std::string hostName, uint16_t port);
  std::shared_ptr<State> state_;
  uint32_t id_;
  std::string hostName_;
  uint16_t port_;
};

class Network {
 public:
  explicit Network(uint64_t seed = 1);
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  // The fake clock, in seconds from 0.
  double now() const;
  // Moves the clock on; what falls due becomes readable by the next polls.
  void advance(double seconds);

  // A host listening on `hostName`:`port` (port 0: the next free one from 40000); owned by
  // the network. Listening twice on one address is a programming error.
  Host& listen(const std::string& hostName, uint16_t port);
  // A client transport whose links get the network's default faults, or `faults` (change them
  // later with SimTransport::setFaults).
  std::unique_ptr<SimTransport> makeTransport();
  std::unique_ptr<SimTransport> makeTransport(const LinkFaults& faults);
  // The faults of transports made from now on without faults of their own (default: none).
  void setDefaultFaults(const LinkFaults& faults);
  const LinkFaults& defaultFaults() const;

  // Datagrams in flight, for tests that run until the network is quiet.
  size_t inFlight() const;

 private:
  std::shared_ptr<State> state_;
  std::vector<std::unique_ptr<Host>> hosts_;
};

}  // namespace pc::net::sim
