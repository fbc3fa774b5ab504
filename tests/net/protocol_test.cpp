#include <gtest/gtest.h>

#include "net/framing.h"
#include "net/messages.h"

namespace pc::net {
namespace {

std::vector<uint8_t> bytesOf(const Message& m) {
  ByteWriter w;
  encode(m, w);
  return w.buffer();
}

TEST(ProtocolTest, EveryKindSurvivesEncodingAndDecoding) {
  CreateRoom create{"myLobby", "4711_C0_Private", 2, true, false, {{"C0", std::string("betNumber0")}, {"n", -5}}, {"C0"}};
  Joined joined{"4711_C0_Online", 2, 1, 2, true, true, false, {{"C0", std::string("betNumber0")}}, {"C0"},
                {{1, "Alice"}, {2, "Bob"}}};
  std::vector<Message> all = {
      Hello{kProtocolVersion, "Player Name"}, SetNickName{"Bob"}, JoinLobby{"myLobby", LobbyType::SqlFilter},
      GetRoomList{"myLobby", "C0 = 'betNumber0'"}, create, JoinRoom{"4711_C0_Private"}, LeaveRoom{},
      Rpc{1, "sendPlayerStats", Target::AllBuffered, {int32_t(3), std::string("Ann"), 12.25f}},
      Instantiate{2001, "Chicken4", {-6, 0.5f, 0}, {0, 1, 0, 0}, 0}, Placement{2001, {1, 2, 3}, {0, 0, 0, 1}},
      JoinRandomRoom{"myLobby", "C0 = 'betNumber0'"}, SetRoomFlags{false, true},
      Welcome{}, LobbyJoined{"myLobby"}, RoomList{"myLobby", {{"4711_C0_Online", 1, 2, {{"C0", std::string("b")}}}}},
      RoomListFailed{"bad filter"}, JoinFailed{JoinError::Full, "4711_C0_Private"}, joined,
      PlayerEntered{{3, "Carol"}}, PlayerLeft{1}, MasterChanged{2}, NickChanged{2, "Bobby"},
      RpcEvent{2, 1, "increamentRoad", {int32_t(1)}}, InstantiateEvent{2, 2001, "Chicken4", {1, 2, 3}, {0, 0, 0, 1}, 0},
      PlacementEvent{2, 2001, {1, 2, 3}, {0, 0, 0, 1}}, LeftRoom{}, RoomFlagsChanged{false, false},
  };
  ASSERT_EQ(all.size(), std::variant_size_v<Message>);
  for (const Message& m : all) {
    std::vector<uint8_t> b = bytesOf(m);
    Decoded d = decode(b.data(), b.size(), kMaxServerMessageBytes);
    ASSERT_TRUE(d.message) << "kind " << m.index() << ": " << d.error;
    EXPECT_EQ(d.message->index(), m.index());
    EXPECT_EQ(bytesOf(*d.message), b) << "kind " << m.index();
  }
}

TEST(ProtocolTest, DecoderRefusesWhatBreaksTheLimitsWithTheMatchingReason) {
  auto rpcWith = [](Args a) { return bytesOf(Rpc{1, "m", Target::All, std::move(a)}); };
  std::vector<uint8_t> truncated = rpcWith({int32_t(5)});
  truncated.pop_back();
  std::vector<uint8_t> trailing = bytesOf(LeaveRoom{});
  trailing.push_back(0);
  std::vector<uint8_t> badTarget = rpcWith({});
  badTarget[1 + 4 + 2 + 1] = 9;
  std::vector<uint8_t> nanPlacement = bytesOf(Placement{1001, {0, 0, 0}, {0, 0, 0, 1}});
  for (int i = 0; i < 4; ++i) nanPlacement[5 + i] = 0xff;  // position.x becomes a NaN
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    DropReason reason;
  } cases[] = {
      {"empty", {}, DropReason::Malformed},
      {"unknown kind", {200}, DropReason::Malformed},
      {"truncated", truncated, DropReason::Malformed},
      {"trailing bytes", trailing, DropReason::Malformed},
      {"unknown target", badTarget, DropReason::Malformed},
      {"too many args", rpcWith(Args(kMaxArgs + 1, int32_t(1))), DropReason::TooManyArgs},
      {"long string arg", rpcWith({std::string(kMaxStringArgBytes + 1, 'x')}), DropReason::StringTooLong},
      {"long method", bytesOf(Rpc{1, std::string(kMaxMethodNameBytes + 1, 'm'), Target::All, {}}),
       DropReason::StringTooLong},
      {"non-finite placement", nanPlacement, DropReason::Malformed},
      {"oversized", std::vector<uint8_t>(kMaxMessageBytes + 1, 7), DropReason::Oversized},
  };
  for (const Case& k : cases) {
    Decoded d = decode(k.bytes.data(), k.bytes.size());
    EXPECT_FALSE(d.message) << k.name;
    EXPECT_EQ(d.reason, k.reason) << k.name << ": " << d.error;
    EXPECT_FALSE(d.error.empty()) << k.name;
  }
  // At the limits exactly, all is well.
  std::vector<uint8_t> full = rpcWith(Args(kMaxArgs, std::string(100, 's')));
  EXPECT_TRUE(decode(full.data(), full.size()).message);
}

TEST(ProtocolTest, PackerFillsPacketsInOrderAndFramesReadBack) {
  Packer p;
  for (int32_t i = 0; i < 500; ++i) p.add(RpcEvent{1, 1, "updatePlayerDistance", {int32_t(i), float(i)}});
  auto packets = p.take();
  EXPECT_TRUE(p.empty());
  ASSERT_GT(packets.size(), 1u);
  int32_t next = 0;
  for (auto& packet : packets) {
    EXPECT_LE(packet.size(), kPackTargetBytes);
    FrameError e = forEachFrame(packet.data(), packet.size(), kMaxMessageBytes, [&](const uint8_t* d, size_t n) {
      Decoded m = decode(d, n);
      EXPECT_TRUE(m.message);
      EXPECT_EQ(std::get<int32_t>(std::get<RpcEvent>(*m.message).args[0]), next++);
      return true;
    });
    EXPECT_FALSE(e) << e.text;
  }
  EXPECT_EQ(next, 500);
}

TEST(ProtocolTest, FramingRefusesBrokenPackets) {
  auto check = [](std::vector<uint8_t> bytes, DropReason want) {
    FrameError e = forEachFrame(bytes.data(), bytes.size(), kMaxMessageBytes, [](const uint8_t*, size_t) { return true; });
    EXPECT_EQ(e.reason, want) << e.text;
  };
  check({0x05}, DropReason::Malformed);                      // half a length
  check({0x05, 0x00, 0x01}, DropReason::Malformed);          // frame longer than the packet
  check({0x00, 0x00}, DropReason::Malformed);                // empty frame
  check({0x01, 0x10, 0x01}, DropReason::Oversized);          // 4097-byte frame
  check(std::vector<uint8_t>(kMaxPacketBytes + 1, 0), DropReason::Oversized);
  std::vector<uint8_t> many;
  for (size_t i = 0; i <= kMaxMessagesPerPacket; ++i) many.insert(many.end(), {0x01, 0x00, 0x07});
  check(many, DropReason::Malformed);
}

}  // namespace
}  // namespace pc::net

namespace pc::net {
namespace {

TEST(ProtocolTest, RelayCheckAgreesWithTheDecoderAndStampsTheSender) {
  Rpc call{1, "sendPlayerStats", Target::AllBuffered, {int32_t(2), std::string("Ann"), 3.5f}};
  std::vector<uint8_t> b = bytesOf(call);
  RpcView v;
  ASSERT_TRUE(viewRpc(b.data(), b.size(), v));
  EXPECT_EQ(v.method, "sendPlayerStats");
  EXPECT_EQ(v.target, Target::AllBuffered);
  ByteWriter relayed;
  encodeRpcEvent(5, v, relayed);
  EXPECT_EQ(relayed.buffer(), bytesOf(RpcEvent{5, 1, "sendPlayerStats", call.args}));
  // What the decoder refuses, the relay check refuses too.
  std::vector<uint8_t> tooMany = bytesOf(Rpc{1, "m", Target::All, Args(kMaxArgs + 1, int32_t(0))});
  std::vector<uint8_t> longString = bytesOf(Rpc{1, "m", Target::All, {std::string(kMaxStringArgBytes + 1, 'x')}});
  std::vector<uint8_t> trailing = b;
  trailing.push_back(0);
  for (auto* bad : {&tooMany, &longString, &trailing}) EXPECT_FALSE(viewRpc(bad->data(), bad->size(), v));
}

}  // namespace
}  // namespace pc::net
