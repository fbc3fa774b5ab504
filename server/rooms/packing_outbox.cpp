/*
 * Packs outgoing messages into packets per peer and channel, each message behind a two-byte
 * length, low byte first. send() fills the channel's last packet and lists the peer in dirty_
 * once; flush() walks that list, and drop() flushes its one peer early. Emptied buffers pass
 * through spare_ back to send().
 */
#include "server/rooms/packing_outbox.h"

#include <algorithm>

namespace pc::rooms {

namespace {
// Sent buffers kept for reuse (about 1.1 KiB each): a burst's worth stays, not any round's.
constexpr size_t kMaxSpareBuffers = 4096;
}  // namespace

void PackingOutbox::addPeer(PeerId peer) { slots_[peer]; }

std::vector<PeerId> PackingOutbox::peers() const {
  std::vector<PeerId> out;
  for (auto& [id, slot] : slots_) out.push_back(id);
  std::sort(out.begin(), out.end());
  return out;
}

void PackingOutbox::removePeer(PeerId peer) { slots_.erase(peer); }

void PackingOutbox::send(PeerId peer, uint8_t channel, const uint8_t* message, size_t size) {
  auto it = slots_.find(peer);
  if (it == slots_.end() || channel >= net::kChannelCount) return;
  auto& packets = it->second.packets[channel];
  // A message is not split: one that would push the packet past the target opens the next, and one
  // longer than the target gets a packet to itself.
  if (packets.empty() || packets.back().size() + 2 + size > net::kPackTargetBytes) {
    if (spare_.empty()) {
      packets.emplace_back().reserve(net::kPackTargetBytes + 64);
    } else {
      packets.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
  }
  std::vector<uint8_t>& open = packets.back();
  open.push_back(uint8_t(size));
  open.push_back(uint8_t(size >> 8));
  open.insert(open.end(), message, message + size);
  if (!it->second.dirty) {
    it->second.dirty = true;
    dirty_.push_back(peer);
  }
}

void PackingOutbox::drop(PeerId peer, DropReason why) {
  auto it = slots_.find(peer);
  if (it == slots_.end()) return;
  // What the service answered before the refusal goes first: the disconnect follows it.
  flushSlot(peer, it->second);
  // The peer's id may still be in dirty_; flush() skips ids without a slot.
  slots_.erase(it);
  disconnectPeer(peer, why);
}

void PackingOutbox::flushSlot(PeerId peer, Slot& s) {
  s.dirty = false;
  for (uint8_t ch = 0; ch < net::kChannelCount; ++ch) {
    for (auto& bytes : s.packets[ch]) {
      sendPacket(peer, ch, bytes.data(), bytes.size());
      ++packetsOut_;
      // Clearing keeps the capacity, which is what makes a spare buffer worth keeping.
      bytes.clear();
      if (spare_.size() < kMaxSpareBuffers) spare_.push_back(std::move(bytes));
    }
    s.packets[ch].clear();
  }
}

void PackingOutbox::flush() {
  for (PeerId id : dirty_) {
    auto it = slots_.find(id);
    if (it != slots_.end() && it->second.dirty) flushSlot(id, it->second);
  }
  dirty_.clear();
}

}  // namespace pc::rooms
