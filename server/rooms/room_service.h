#pragma once
// The room service's rules, independent of any transport: peers, lobbies, rooms, actor numbers,
// the master hand-over, relayed and buffered calls, network-created objects and every refusal.
// The listener feeds it packets and carries out what it puts in the outbox.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/log.h"
#include "net/framing.h"
#include "net/messages.h"
#include "net/room_filter.h"

namespace pc::rooms {

using PeerId = uint32_t;
using net::DropReason;
using pc::Log;

// The service's limits; a default-made one holds the declared defaults (room_settings.cpp).
struct ServiceLimits {
  ServiceLimits();
  size_t maxRooms;
  uint8_t maxPlayersPerRoom;  // also the size of a room created with maxPlayers 0
  size_t maxBufferedCallsPerRoom;
  size_t maxBufferedBytesPerRoom;
  size_t maxObjectsPerActor;
  double messagesPerSecond;    // per peer, sustained
  double messageBurst;         // per peer, short bursts
  double helloTimeoutSeconds;  // a connection that has not said Hello by then is dropped
  size_t maxPeersPerAddress;   // connections at once from one address (0: no limit)
  double listsPerSecond;       // room lists and random joins per peer, sustained
  double listBurst;            // ... in a burst
  size_t maxRoomsScanned;      // rooms one list or random join looks at
  size_t maxRoomsListed;       // rooms one list returns (at most net::kMaxRoomsListed)
};

// Where the service's output goes.
class Outbox {
 public:
  virtual ~Outbox() = default;
  // One encoded message (kind byte first) for `peer` on `channel`.
  virtual void send(PeerId peer, uint8_t channel, const uint8_t* message, size_t size) = 0;
  // Disconnects `peer`, telling it why; the service has already forgotten it.
  virtual void drop(PeerId peer, DropReason why) = 0;
};

struct ServiceCounters {
  uint64_t messagesIn = 0;   // messages received from peers
  uint64_t messagesOut = 0;  // messages sent to peers (a relay to three counts three)
  uint64_t drops = 0;
};

class RoomService {
 public:
  // `log` (may be null) gets the refusals, tagged "rooms".
  RoomService(ServiceLimits limits, Outbox& out, Log* log);
  ~RoomService();

  // A new connection at `now` (seconds, the clock of received(); negative: the next tick's time)
  // from `address` (empty: unknown, not counted against the per-address limit). A connection
  // beyond the address's limit is dropped at once.
  void connected(PeerId peer, double now = -1, const std::string& address = {});
  // Drops the connections that have not said Hello within the timeout; call it every round.
  void tick(double now);
  // One packet from `peer`; `now` in seconds paces the flood limit.
  void received(PeerId peer, uint8_t channel, const uint8_t* data, size_t size, double now);
  void disconnected(PeerId peer);
  // The listener refused something of `peer`'s before it became a packet (one announced over
  // the packet limit): the peer is dropped with the reason logged, like the service's own
  // refusals. Unknown peers are ignored.
  void refused(PeerId peer, DropReason why, const std::string& detail);

  size_t roomCount() const { return rooms_.size(); }
  size_t peerCount() const { return peers_.size(); }
  const ServiceCounters& counters() const { return counters_; }

 private:
  struct Room;
  struct Peer;
  struct Lobby {
    net::LobbyType type = net::LobbyType::SqlFilter;
    std::vector<Room*> rooms;  // creation order, the order of room lists
  };

  // One framed message of a packet from `p`; false stops the packet.
  bool onFrame(Peer& p, uint8_t channel, const uint8_t* msg, size_t len);
  bool handle(Peer& p, net::Message&& m);
  void drop(Peer& p, DropReason why, const std::string& detail);
  void erasePeer(std::unordered_map<PeerId, std::unique_ptr<Peer>>::iterator it);
  Lobby& lobbyNamed(const std::string& name, net::LobbyType typeIfNew);
  void onCreate(Peer& p, net::CreateRoom&& m);
  void onJoin(Peer& p, const std::string& name);
  void onJoinRandom(Peer& p, const net::JoinRandomRoom& m);
  void onSetFlags(Peer& p, const net::SetRoomFlags& m);
  bool listed(const Room& r) const;
  // Takes one token of the peer's list budget; false when it is spent.
  bool takeListToken(Peer& p, double now);
  // The compiled filter for `text`, parsed once and kept while the cache has room.
  const net::FilterResult& compiledFilter(const std::string& text);
  // Makes room in `r`'s buffer for `bytes` more by dropping the oldest calls of players who left.
  bool makeBufferRoom(Room& r, size_t bytes);
  void enterRoom(Peer& p, Room& r, bool created);
  void leaveRoom(Peer& p);
  void onRoomList(Peer& p, const net::GetRoomList& m);
  bool onRpc(Peer& p, const net::RpcView& m);
  bool onInstantiate(Peer& p, net::Instantiate&& m);
  void onPlacement(Peer& p, const net::Placement& m);

  void sendTo(PeerId peer, const net::Message& m, uint8_t channel = net::kChannelReliable);
  // Sends the message encoded in scratch_ to every member of `r` but `except`.
  void fanOut(Room& r, PeerId except, uint8_t channel);
  void sendScratch(PeerId peer, uint8_t channel);

  ServiceLimits limits_;
  Outbox& out_;
  Log* log_;
  std::unordered_map<PeerId, std::unique_ptr<Peer>> peers_;
  std::map<std::string, std::unique_ptr<Room>> rooms_;
  std::map<std::string, Lobby> lobbies_;
  net::ByteWriter scratch_;
  std::deque<std::pair<double, PeerId>> helloDeadlines_;  // connection order
  std::unordered_map<std::string, size_t> peersPerAddress_;
  std::unordered_map<std::string, std::unique_ptr<net::FilterResult>> filters_;
  double lastTick_ = 0;
  double now_ = 0;  // the time of the packet being handled
  ServiceCounters counters_;
};

}  // namespace pc::rooms
