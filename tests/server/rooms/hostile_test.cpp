// Hostile clients over real ENet: silent connections, a room-list flood, an oversized packet
// and a member who fills the room's buffer and leaves. Each attack ends, a normal pair of
// clients keeps being answered meanwhile, and the room survives. How fast they are answered
// under a flood is a figure of the room-service benchmark, not a pass mark here.
#include "tests/server/rooms/enet_fixture.h"

#include "net/framing.h"
#include "net/messages.h"

#include <enet/enet.h>

namespace pc::rooms::test {
namespace {

// A connection that sends hand-made packets over ENet.
struct RawEnet {
  std::unique_ptr<Transport> t = makeEnetTransport();
  bool connected = false, disconnected = false;
  uint32_t code = 0;
  size_t received = 0;
  void poll() {
    std::vector<TransportEvent> ev;
    t->poll(ev);
    for (auto& e : ev) {
      if (e.kind == TransportEvent::Connected) connected = true;
      if (e.kind == TransportEvent::Disconnected || e.kind == TransportEvent::ConnectFailed) {
        disconnected = true;
        code = e.code;
      }
      if (e.kind == TransportEvent::Received) ++received;
    }
  }
  void send(const std::vector<Message>& messages) { t->send(kChannelReliable, framePacket(messages)); }
};

class HostileTest : public EnetRoomsTest {
 protected:
  void SetUp() override {
    EnetRoomsTest::SetUp();
    config.limits.helloTimeoutSeconds = 1;
    config.limits.maxPeersPerAddress = 8;
  }
  // A and B in one room; ping() is one call from A to B, answered. The deadlines below only
  // catch a hang: they are far above any answer time, a loaded machine included.
  void startPair() {
    a_ = &connect("A");
    b_ = &connect("B");
    RoomOptions o;
    o.name = "match";
    o.maxPlayers = 4;
    ASSERT_TRUE(a_->createRoom(o));
    ASSERT_TRUE(b_->joinRoom("match"));
  }
  static constexpr double kHang = 60;
  bool ping() {
    size_t before = b_->callsTo("ping").size();
    EXPECT_TRUE(a_->rpc(1, "ping", {}, Target::Others));
    bool answered = pump_.runUntil([&] { return b_->callsTo("ping").size() > before; }, kHang);
    EXPECT_TRUE(answered) << "a ping from A never reached B";
    return answered;
  }
  // Pings while `attack` runs (it is called between pings) until `over` holds; every ping
  // must be answered. Returns how many were.
  int pingDuring(const std::function<void()>& attack, const std::function<bool()>& over) {
    int answered = 0;
    double until = clockSeconds() + kHang;
    while (!over()) {
      EXPECT_LT(clockSeconds(), until) << "the attack never ended";
      if (clockSeconds() >= until) break;
      attack();
      if (!ping()) break;
      ++answered;
    }
    return answered;
  }
  net::sim::ScriptedPeer* a_ = nullptr;
  net::sim::ScriptedPeer* b_ = nullptr;
};

TEST_F(HostileTest, SilentConnectionsAreCappedPerAddressAndDroppedAtTheHelloDeadline) {
  startPair();
  std::vector<std::unique_ptr<RawEnet>> silent;
  for (int i = 0; i < 30; ++i) {
    silent.push_back(std::make_unique<RawEnet>());
    std::string err;
    ASSERT_TRUE(silent.back()->t->connect("127.0.0.1", port_, err)) << err;
  }
  size_t most = 0;
  int pings = pingDuring(
      [&] {
        for (auto& s : silent) s->poll();
        most = std::max(most, server_->stats().peers);
      },
      [&] {
        size_t dropped = 0;
        for (auto& s : silent) dropped += s->disconnected && s->code == uint32_t(DropReason::Protocol);
        return dropped >= 6;  // every slot the address had left
      });
  EXPECT_LE(most, config.limits.maxPeersPerAddress);
  EXPECT_GT(pings, 0) << "A and B were served during the attack";
  silent.clear();
  EXPECT_TRUE(logged("no hello within 1 s"));
  // The slots are free again for a real player.
  net::sim::ScriptedPeer& c = newClient("C");
  EXPECT_TRUE(c.connectAndWait("127.0.0.1", port_, 20));
}

TEST_F(HostileTest, AnOversizedPacketDropsItsSenderWithTheReasonLogged) {
  startPair();
  // 512 framed JoinLobby messages: a packet ENet fragments, within the limit, served. Then one
  // over the rules' limit but within what the ENet host reassembles, one just over that, and
  // one far over it (ENet itself would discard those two without a word and stall the sender).
  const std::vector<uint8_t> joins =
      framePacket(std::vector<Message>(kMaxMessagesPerPacket, JoinLobby{std::string(25, 'l'), LobbyType::SqlFilter}));
  ASSERT_GT(joins.size(), 8 * 1024u);
  ASSERT_LE(joins.size(), kMaxPacketBytes);
  for (std::vector<uint8_t> payload : {joins, std::vector<uint8_t>(20 * 1024, 0),
                                       std::vector<uint8_t>(kMaxTransportPacketBytes + 1, 0),
                                       std::vector<uint8_t>(1 << 20, 0)}) {
    SCOPED_TRACE(payload.size());
    bool refused = payload.size() > kMaxPacketBytes;
    // A bare ENet host: the client's transport refuses to send such a packet.
    ENetHost* host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    ASSERT_NE(host, nullptr);
    ENetAddress addr;
    enet_address_set_host_ip(&addr, "127.0.0.1");
    addr.port = port_;
    ENetPeer* peer = enet_host_connect(host, &addr, kChannelCount, 0);
    bool connected = false, disconnected = false;
    uint32_t code = 0;
    size_t answers = 0;
    auto service = [&] {
      ENetEvent e;
      while (enet_host_service(host, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true, code = e.data;
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        forEachFrame(e.packet->data, e.packet->dataLength, kMaxServerMessageBytes, [&](const uint8_t*, size_t) {
          ++answers;
          return true;
        });
        enet_packet_destroy(e.packet);
      }
    };
    ASSERT_TRUE(pump_.runUntil(
        [&] {
          service();
          return connected;
        },
        5));
    auto sendBytes = [&](const std::vector<uint8_t>& bytes) {
      enet_peer_send(peer, kChannelReliable, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    };
    sendBytes(framePacket({Hello{kProtocolVersion, "Mallory"}}));
    sendBytes(payload);
    int pings = pingDuring(service, [&] { return disconnected || answers == 1 + kMaxMessagesPerPacket; });
    if (refused) {
      EXPECT_TRUE(disconnected);
      EXPECT_EQ(code, uint32_t(DropReason::Oversized));
      EXPECT_TRUE(logged("(Mallory): oversized message: packet of " + std::to_string(payload.size()) + " bytes"));
    } else {
      EXPECT_FALSE(disconnected);  // Welcome and every LobbyJoined came back
    }
    EXPECT_GT(pings, 0) << "A and B were served while it was read";
    enet_host_destroy(host);
  }
}

TEST_F(HostileTest, AListFloodLeavesOthersAndTheFlooderServed) {
  startPair();
  net::sim::ScriptedPeer& flooder = connect("Flooder");
  std::vector<Message> lists(45, Message(GetRoomList{"", ""}));
  RawEnet raw;
  std::string err;
  ASSERT_TRUE(raw.t->connect("127.0.0.1", port_, err));
  ASSERT_TRUE(pump_.runUntil(
      [&] {
        raw.poll();
        return raw.connected;
      },
      5));
  raw.send({Hello{kProtocolVersion, "Lister"}, JoinLobby{"myLobby", LobbyType::SqlFilter}});
  double start = clockSeconds();
  double next = start;
  auto flood = [&] {  // 900 lists a second, under its message rate
    raw.poll();
    for (; next < clockSeconds(); next += 0.05) raw.send(lists);
  };
  int pings = pingDuring(flood, [&] { return clockSeconds() > start + 1.5; });
  EXPECT_GT(pings, 0) << "A and B were served during the attack";
  EXPECT_FALSE(raw.disconnected);
  EXPECT_GT(raw.received, 10u);  // answered (packed), mostly with refusals
  // Its list budget spent, a normal player's lists are still answered.
  EXPECT_EQ(flooder.roomList("myLobby", "").size(), 1u);
}

TEST_F(HostileTest, AMemberWhoFillsTheBufferAndLeavesCannotDropTheMaster) {
  config.limits.maxBufferedCallsPerRoom = 40;  // rooms of 4: 10 calls each
  startPair();
  net::sim::ScriptedPeer& m = connect("Mallory");
  ASSERT_TRUE(m.joinRoom("match"));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(m.rpc(1, "junk", {std::string(200, 'j')}, Target::AllBuffered));
  pumpUntil([&] { return a_->callsTo("junk").size() == 10; });
  ASSERT_TRUE(m.leaveRoom());
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(a_->rpc(1, "seed", {int32_t(i)}, Target::AllBuffered));
  pumpUntil([&] { return b_->callsTo("seed").size() == 10; });
  EXPECT_EQ(a_->client().state(), ClientState::InRoom);
  EXPECT_EQ(a_->dropReason, DropReason::None);
  net::sim::ScriptedPeer& late = connect("Late");
  ASSERT_TRUE(late.joinRoom("match"));
  pumpUntil([&] { return late.callsTo("seed").size() == 10; });
}

}  // namespace
}  // namespace pc::rooms::test
