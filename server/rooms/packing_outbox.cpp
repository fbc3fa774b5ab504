#include "server/rooms/packing_outbox.h"

#include <algorithm>

namespace pc::rooms {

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
  std::vector<uint8_t>& open = it->second.open[channel];
  if (!open.empty() && open.size() + 2 + size > net::kPackTargetBytes) {
    sendPacket(peer, channel, open.data(), open.size());
    ++packetsOut_;
    open.clear();
  }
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
  slots_.erase(it);
  disconnectPeer(peer, why);
}

void PackingOutbox::flushSlot(PeerId peer, Slot& s) {
  s.dirty = false;
  for (uint8_t ch = 0; ch < net::kChannelCount; ++ch) {
    if (s.open[ch].empty()) continue;
    sendPacket(peer, ch, s.open[ch].data(), s.open[ch].size());
    ++packetsOut_;
    s.open[ch].clear();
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
