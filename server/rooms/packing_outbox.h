#pragma once
// The room service's outbox for a listener: messages collect per peer and channel, and leave
// packed into as few packets as possible when the listener flushes at the end of a service
// round. Every listener (ENet, the simulated network, a WebSocket one) derives from it and
// says how a packet leaves and how a peer is disconnected.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "net/framing.h"
#include "net/limits.h"
#include "server/rooms/room_service.h"

namespace pc::rooms {

class PackingOutbox : public Outbox {
 public:
  // Starts collecting for a connected peer.
  void addPeer(PeerId peer);
  // Forgets a peer the listener lost (what was queued for it is discarded).
  void removePeer(PeerId peer);
  bool hasPeer(PeerId peer) const { return slots_.count(peer) != 0; }
  // The peers being collected for, in ascending order.
  std::vector<PeerId> peers() const;

  void send(PeerId peer, uint8_t channel, const uint8_t* message, size_t size) override;
  // Disconnects through disconnectPeer() after flushing what the peer was already sent.
  void drop(PeerId peer, DropReason why) override;
  // Sends every queued packet through sendPacket().
  void flush();
  uint64_t packetsOut() const { return packetsOut_; }

 protected:
  // One packed packet; the bytes are only valid during the call.
  virtual void sendPacket(PeerId peer, uint8_t channel, const uint8_t* packet, size_t size) = 0;
  virtual void disconnectPeer(PeerId peer, DropReason why) = 0;

 private:
  // The packets of a round on each channel, the last one being filled. Nothing leaves before
  // the flush (what leaves during a round would keep the round's traffic, and the round,
  // going); sent buffers return to spare_ with their capacity.
  struct Slot {
    std::vector<std::vector<uint8_t>> packets[net::kChannelCount];
    bool dirty = false;
  };
  void flushSlot(PeerId peer, Slot& s);
  std::unordered_map<PeerId, Slot> slots_;
  std::vector<std::vector<uint8_t>> spare_;
  std::vector<PeerId> dirty_;
  uint64_t packetsOut_ = 0;
};

}  // namespace pc::rooms
