// libFuzzer target: random bytes as packets from peers of a live room service (one that said
// hello and sits in a room with another, one fresh), and as a room filter. Nothing may crash,
// leak or misbehave under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/framing.h"
#include "net/room_filter.h"
#include "server/rooms/room_service.h"

namespace {

struct NullOutbox : pc::rooms::Outbox {
  size_t bytes = 0;
  void send(pc::rooms::PeerId, uint8_t, const uint8_t*, size_t size) override { bytes += size; }
  void drop(pc::rooms::PeerId, pc::net::DropReason) override {}
};

std::vector<uint8_t> packetOf(const std::vector<pc::net::Message>& msgs) {
  pc::net::Packer p;
  for (auto& m : msgs) p.add(m);
  auto packets = p.take();
  return packets.empty() ? std::vector<uint8_t>{} : packets[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pc::net;
  // The decoder alone, with both senders' limits.
  forEachFrame(data, size, kMaxServerMessageBytes, [](const uint8_t* m, size_t n) {
    decode(m, n, kMaxServerMessageBytes);
    // The relay's in-place check must agree with the decoder, byte for byte.
    Decoded d = decode(m, n);
    if (!d.message && (d.reason == DropReason::None || d.error.empty())) __builtin_trap();  // a refusal has a reason
    RpcView view;
    bool viewed = viewRpc(m, n, view);
    bool isRpc = d.message && std::holds_alternative<Rpc>(*d.message);
    if (viewed != isRpc) __builtin_trap();
    if (viewed) {
      const Rpc& rpc = std::get<Rpc>(*d.message);
      ByteWriter fast, slow;
      encodeRpcEvent(7, view, fast);
      encode(RpcEvent{7, rpc.viewId, rpc.method, rpc.args}, slow);
      if (fast.buffer() != slow.buffer() || view.target != rpc.target || view.viewId != rpc.viewId) __builtin_trap();
    }
    return true;
  });

  // The service: peers 1 and 2 share a room (with an object and a buffered call), 3 is fresh.
  NullOutbox out;
  pc::rooms::ServiceLimits limits;
  limits.maxBufferedCallsPerRoom = 8;
  pc::rooms::RoomService service(limits, out, nullptr);
  for (pc::rooms::PeerId p = 1; p <= 3; ++p) service.connected(p);
  CreateRoom create;
  create.name = "r";
  create.properties = {{"C0", std::string("betNumber0")}};
  create.lobbyProperties = {"C0"};
  auto a = packetOf({Hello{kProtocolVersion, "a"}, JoinLobby{"myLobby", LobbyType::SqlFilter}, create,
                     Instantiate{1001, "Chicken0", {}, {}, 0}, Rpc{1, "m", Target::AllBuffered, {int32_t(1)}}});
  auto b = packetOf({Hello{kProtocolVersion, "b"}, JoinRoom{"r"}});
  service.received(1, kChannelReliable, a.data(), a.size(), 0);
  service.received(2, kChannelReliable, b.data(), b.size(), 0);
  uint8_t channel = size > 0 ? (data[0] & 1) : 0;
  service.received(1, channel, data, size, 0.001);
  service.received(3, kChannelReliable, data, size, 0.001);
  service.received(2, kChannelReliable, data, size, 0.002);
  service.disconnected(2);

  // The filter parser and evaluator.
  if (size <= kMaxFilterBytes) {
    FilterResult f = parseRoomFilter(std::string_view(reinterpret_cast<const char*>(data), size));
    if (f.ok()) f.filter.matches(create.properties);
  }
  return 0;
}
