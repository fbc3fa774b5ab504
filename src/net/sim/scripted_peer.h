#pragma once
// Peers for tests on the simulated network. A ScriptedPeer is the real pc::net::Client on a
// simulated transport that records every callback as one line of text, in arrival order, and
// can wait (on the fake clock) for what it expects; a RawPeer sends hand-made packets, for what
// a well-behaved client never sends.
//
//   ScriptedPeer& bob = net.addPeer("Bob");            // connected, in the lobby "myLobby"
//   ASSERT_TRUE(bob.joinRoom("4711_C0_Private"));      // waits until joined (or times out)
//   bob.rpc(1, "sendSelectdPlayerToAll", {int32_t(3)}, Target::AllBuffered);
//   ASSERT_TRUE(bob.waitFor("rpc:1:changeScene('GamePlayMultiplayer',2)"));
//   EXPECT_EQ(bob.callsTo("playAnimation").size(), 2u);
//
// Event lines: "connected", "connectFailed:WHY", "disconnected:REASON", "lobby:NAME",
// "roomList:N", "roomListFailed:WHY", "joined:ROOM", "createFailed:ERROR:ROOM",
// "joinFailed:ERROR:ROOM", "left", "flags:open=B,visible=B", "entered:ACTOR", "playerLeft:ACTOR",
// "master:ACTOR", "nick:ACTOR:NICK", "rpc:SENDER:METHOD(ARGS)" (ints plain, floats as %g,
// strings quoted 'so'), "object:VIEW:TEMPLATE:OWNER", "objectRemoved:VIEW".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/client.h"
#include "net/sim/network.h"

namespace pc::net::sim {

// What lets a peer wait: something that moves the fake clock and services everyone until a
// condition holds (SimNetwork in server/rooms is one).
class Pump {
 public:
  virtual ~Pump() = default;
  // True once `done` holds; false when `timeoutSeconds` of fake time passed first.
  virtual bool runUntil(const std::function<bool()>& done, double timeoutSeconds) = 0;
};

// The argument list as the event lines show it: 1,2.5,'Walk'.
std::string argsText(const Args& args);

class ScriptedPeer {
 public:
  // A peer over `transport` (a simulated one, or any other: the recorder works over ENet too);
  // `pump` (may be null) serves the waiting helpers.
  ScriptedPeer(std::unique_ptr<Transport> transport, std::string nickName, Pump* pump);
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  Client& client() { return *client_; }
  const std::shared_ptr<Client>& sharedClient() const { return client_; }
  // The simulated transport, to change its faults or cut its link (null over another transport).
  SimTransport* simTransport() { return sim_; }
  const std::string& nickName() const { return nick_; }
  int32_t actor() const { return client_->localActor(); }

  // ---- what arrived ----
  std::vector<std::string> events;  // one line per callback, see the header comment
  std::vector<RpcCall> calls;       // every remote call handed to this peer, its own included
  std::vector<RoomListEntry> lastList;
  bool listArrived = false;
  DropReason dropReason = DropReason::None;

  bool has(const std::string& line) const;
  // Lines that start with `prefix`.
  std::vector<std::string> eventsStartingWith(const std::string& prefix) const;
  // The recorded calls' method names, in order.
  std::vector<std::string> methods() const;
  std::vector<RpcCall> callsTo(const std::string& method) const;
  // Forgets what was recorded so far.
  void clearRecord();

  // ---- acting, without waiting ----
  void connect(const std::string& host, uint16_t port);
  bool rpc(int32_t viewId, const std::string& method, const Args& args, Target target) {
    return client_->rpc(viewId, method, args, target);
  }
  // Services the client at `now` (the pump calls it every step).
  void service(double now) { client_->service(now); }

  // ---- acting and waiting on the fake clock (false when it did not happen in time) ----
  bool waitFor(const std::string& line, double timeoutSeconds = 30);
  bool waitUntil(const std::function<bool()>& done, double timeoutSeconds = 30);
  bool connectAndWait(const std::string& host, uint16_t port, double timeoutSeconds = 30);
  bool joinLobby(const std::string& lobby = "myLobby");
  bool createRoom(const RoomOptions& options);
  bool joinRoom(const std::string& name);
  bool joinRandomRoom(const std::string& lobby, const std::string& filter);
  bool leaveRoom();
  // The room list of `lobby` for `filter` (empty when none came in time).
  std::vector<RoomListEntry> roomList(const std::string& lobby, const std::string& filter);

 private:
  void record();
  SimTransport* sim_;
  std::shared_ptr<Client> client_;
  std::string nick_;
  Pump* pump_;
};

// A connection that sends hand-made packets and decodes what comes back.
class RawPeer {
 public:
  explicit RawPeer(std::unique_ptr<SimTransport> transport) : transport_(std::move(transport)) {}
  SimTransport& transport() { return *transport_; }

  bool connect(const std::string& host, uint16_t port, std::string& error) {
    return transport_->connect(host, port, error);
  }
  // Takes in what arrived: decoded messages, the connection's state and the drop code.
  void poll();
  // The messages framed into one packet on `channel`.
  void send(const std::vector<Message>& messages, uint8_t channel = kChannelReliable);
  void sendBytes(const std::vector<uint8_t>& packet, uint8_t channel = kChannelReliable);

  template <class T>
  bool got() const {
    for (auto& m : received)
      if (std::holds_alternative<T>(m)) return true;
    return false;
  }
  std::vector<Message> received;
  bool connected = false, disconnected = false;
  uint32_t code = 0;  // the drop reason the server gave

 private:
  std::unique_ptr<SimTransport> transport_;
};

}  // namespace pc::net::sim
