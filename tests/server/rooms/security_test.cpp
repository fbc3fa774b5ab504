// Every refusal: a raw peer sends what a client may not, and is dropped with a logged reason
// while the server keeps serving everyone else.
#include "tests/server/rooms/rooms_fixture.h"

namespace pc::rooms::test {
namespace {

using net::sim::RawPeer;

class SecurityTest : public RoomsTest {
 protected:
  // net() builds the network from options on its first call, so the limits have to be set here,
  // before a peer is added. They are low enough for small bursts to break them: 150 calls against
  // a burst of 100, 6 buffered calls against 5.
  void SetUp() override {
    RoomsTest::SetUp();
    options.limits.messagesPerSecond = 200;
    options.limits.messageBurst = 100;
    options.limits.maxBufferedCallsPerRoom = 5;
  }
  // A raw peer that has said hello and, when asked, sits in a room of its own.
  RawPeer& rawPeer(bool hello, bool inRoom) {
    RawPeer& r = net().addRawPeer();
    EXPECT_TRUE(r.connected);
    if (hello) {
      r.send({Hello{kProtocolVersion, "Mallory"}});
      pumpUntil([&] { return r.got<Welcome>(); });
    }
    if (inRoom) {
      CreateRoom c;
      // The cases share one server, so a number in the name keeps a later room from clashing with
      // one that still stands.
      c.name = "mallory-" + std::to_string(++rooms_);
      c.maxPlayers = 4;
      r.send({c});
      pumpUntil([&] { return r.got<Joined>(); });
    }
    return r;
  }
  int rooms_ = 0;
};

Rpc call(const std::string& method, Args args = {}, Target target = Target::All) {
  return Rpc{1, method, target, std::move(args)};
}

TEST_F(SecurityTest, EveryRefusalDropsThePeerWithItsLoggedReason) {
  // hello and inRoom say how far rawPeer() takes the peer before misbehave runs. They matter
  // because an earlier refusal would hide the one under test: a call from outside a room is
  // dropped as NotInRoom.
  struct Case {
    const char* name;
    bool hello, inRoom;
    std::function<void(RawPeer&)> misbehave;
    DropReason reason;
  };
  std::vector<Case> cases = {
      {"call outside a room", true, false,
       [](RawPeer& p) {
         p.send({call("playAnimation", {int32_t(0), int32_t(1)})});
       },
       DropReason::NotInRoom},
      {"object outside a room", true, false,
       [](RawPeer& p) {
         p.send({Instantiate{1001, "Chicken0", {}, {}, 0}});
       },
       DropReason::NotInRoom},
      {"oversized message", true, true,
       [](RawPeer& p) {
         // A frame starts with its body length, low byte first: 3000 is 0x0BB8, so 0xB8 then 0x0B.
         // The body really has 3000 bytes, which leaves the size as what is refused.
         std::vector<uint8_t> b{uint8_t(3000 & 0xff), uint8_t(3000 >> 8)};
         b.resize(2 + 3000, 8);
         p.sendBytes(b);
       },
       DropReason::Oversized},
      {"too many arguments", true, true, [](RawPeer& p) { p.send({call("x", Args(kMaxArgs + 1, int32_t(7)))}); },
       DropReason::TooManyArgs},
      {"over-long string", true, true,
       [](RawPeer& p) { p.send({call("x", {std::string(kMaxStringArgBytes + 1, 'z')})}); }, DropReason::StringTooLong},
      {"over-long nick name", false, false,
       [](RawPeer& p) {
         p.send({Hello{kProtocolVersion, std::string(kMaxNickNameBytes + 1, 'n')}});
       },
       DropReason::StringTooLong},
      {"nick name with control characters", false, false,
       [](RawPeer& p) {
         p.send({Hello{kProtocolVersion, "Mal\x1b[2Jlory"}});
       },
       DropReason::Malformed},
      {"nick name changed to control characters", true, false, [](RawPeer& p) { p.send({SetNickName{"tab\there"}}); },
       DropReason::Malformed},
      {"flood", true, true,
       [](RawPeer& p) {
         // Sent together, so the allowance of 200 a second has hardly any time to refill the burst
         // of 100.
         p.send(std::vector<Message>(150, Message(call("updatePlayerDistance", {int32_t(0), 1.f}))));
       },
       DropReason::Flood},
      {"buffered calls beyond the room's cap", true, true,
       [](RawPeer& p) { p.send(std::vector<Message>(6, Message(call("playerSpawned", {}, Target::AllBuffered)))); },
       DropReason::BufferFull},
      {"object with another actor's view id", true, true,
       [](RawPeer& p) {
         // 2001 belongs to actor 2, while this peer, first in its own room, is actor 1.
         p.send({Instantiate{2001, "Chicken0", {}, {}, 0}});
       },
       DropReason::NotOwner},
      {"forged sender", true, true,
       [](RawPeer& p) {
         // Rpc, as call() builds it, has no sender field. This peer sends the event form instead.
         p.send({RpcEvent{2, 1, "playerDied", {int32_t(0)}}});
       },
       DropReason::Protocol},
      {"no hello first", false, false, [](RawPeer& p) { p.send({JoinRoom{"r"}}); }, DropReason::Protocol},
      {"garbage", true, false,
       [](RawPeer& p) {
         // The length 2 matches the two bytes after it, so the frame is complete and fails on its
         // content.
         p.sendBytes({0x02, 0x00, 0xEE, 0x01});
       },
       DropReason::Malformed},
      {"truncated frame", true, false,
       [](RawPeer& p) {
         // The length says 9 but two bytes follow.
         p.sendBytes({0x09, 0x00, 0x08, 0x01});
       },
       DropReason::Malformed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawPeer& peer = rawPeer(k.hello, k.inRoom);
    k.misbehave(peer);
    pumpUntil([&] { return peer.disconnected; });
    EXPECT_EQ(DropReason(peer.code), k.reason) << dropReasonName(DropReason(peer.code));
    EXPECT_TRUE(logged(std::string(": ") + dropReasonName(k.reason))) << dropReasonName(k.reason);
  }
  // Still serving: a well-behaved client gets in and its room works.
  TestClient& good = connect("Good");
  createRoom(good, "fine");
  EXPECT_TRUE(good.client().rpc(1, "updateLobbyUI", {}, Target::All));
}

TEST_F(SecurityTest, NamesFromClientsCannotForgeLogLines) {
  RawPeer& p = rawPeer(true, false);
  // The call comes from outside a room, so the peer is dropped and the log line quotes the method
  // name. The line break in it is written as ?, which keeps the text on one line.
  p.send({call("x\nstats: rooms=0")});
  pumpUntil([&] { return p.disconnected; });
  EXPECT_TRUE(logged("dropping peer"));
  EXPECT_TRUE(logged("(Mallory): not in a room: remote call 'x?stats: rooms=0' outside a room"));
}

TEST_F(SecurityTest, DroppedPeerLeavesItsRoomAndTheClientHearsWhy) {
  TestClient& a = connect("A");
  TestClient& b = connect("B");
  createRoom(a, "r", 2);
  join(b, "r");
  // B floods: 150 calls in one frame is beyond the burst of 100.
  for (int i = 0; i < 150; ++i) b.client().rpc(1, "spam", {}, Target::Others);
  pumpUntil([&] { return b.dropReason != DropReason::None && a.has("playerLeft:2"); });
  EXPECT_EQ(b.dropReason, DropReason::Flood);
  EXPECT_EQ(b.client().state(), ClientState::Dropped);
  // Calls within the burst may still reach A, so the test bounds the number and doesn't ask for
  // none.
  EXPECT_LT(a.calls.size(), 150u);
}

TEST_F(SecurityTest, PlacementOfSomeoneElsesObjectIsNotRelayed) {
  TestClient& a = connect("A");
  TestClient& b = connect("B");
  createRoom(a, "r", 3);
  join(b, "r");
  int32_t view = a.client().instantiate("Chicken0", {1, 2, 3}, {});
  pumpUntil([&] { return b.client().object(view) != nullptr; });
  RawPeer& mallory = rawPeer(true, false);
  mallory.send({JoinRoom{"r"}});
  pumpUntil([&] { return mallory.got<Joined>(); });
  mallory.send({Placement{view, {9, 9, 9}, {}}}, kChannelPlacement);
  // No event marks a placement that was ignored, so time passes before the check that the object
  // hasn't moved.
  settle(0.3);
  EXPECT_EQ(b.client().object(view)->pose.position, (NetVec3{1, 2, 3}));
}

}  // namespace
}  // namespace pc::rooms::test
