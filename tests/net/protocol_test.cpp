/*
 * Pins the wire format from several sides: messages are encoded and decoded again, compared with
 * bytes written out by hand, and damaged in chosen places to see the matching refusal. Above
 * single messages, the framing tests check how packets are filled, read back in order and refused.
 * The check a relay uses on calls is held to the decoder's verdicts. Two tables must have as many
 * entries as the message variant has kinds, so a new kind fails here until it is added to both.
 */
#include <gtest/gtest.h>

#include "net/framing.h"
#include "net/messages.h"

namespace pc::net {
namespace {

// Gives the bare message, beginning with its kind byte. The length that precedes it in a packet is
// added by the framing and is not part of this, which matters for the offsets used below.
std::vector<uint8_t> bytesOf(const Message& m) {
  ByteWriter w;
  encode(m, w);
  return w.buffer();
}

TEST(ProtocolTest, EveryKindSurvivesEncodingAndDecoding) {
  CreateRoom create{"myLobby", "4711_C0_Private", 2, true, false, {{"C0", std::string("betNumber0")}, {"n", -5}},
                    {"C0"}};
  Joined joined{"4711_C0_Online",          2, 1, 2, true, true, false, {{"C0", std::string("betNumber0")}}, {"C0"},
                {{1, "Alice"}, {2, "Bob"}}};
  std::vector<Message> all = {
      Hello{kProtocolVersion, "Player Name"},
      SetNickName{"Bob"},
      JoinLobby{"myLobby", LobbyType::SqlFilter},
      GetRoomList{"myLobby", "C0 = 'betNumber0'"},
      create,
      JoinRoom{"4711_C0_Private"},
      LeaveRoom{},
      Rpc{1, "sendPlayerStats", Target::AllBuffered, {int32_t(3), std::string("Ann"), 12.25f}},
      Instantiate{2001, "Chicken4", {-6, 0.5f, 0}, {0, 1, 0, 0}, 0},
      Placement{2001, {1, 2, 3}, {0, 0, 0, 1}},
      JoinRandomRoom{"myLobby", "C0 = 'betNumber0'"},
      SetRoomFlags{false, true},
      Welcome{},
      LobbyJoined{"myLobby"},
      RoomList{"myLobby", {{"4711_C0_Online", 1, 2, {{"C0", std::string("b")}}}}},
      RoomListFailed{"bad filter"},
      JoinFailed{JoinError::Full, "4711_C0_Private"},
      joined,
      PlayerEntered{{3, "Carol"}},
      PlayerLeft{1},
      MasterChanged{2},
      NickChanged{2, "Bobby"},
      RpcEvent{2, 1, "increamentRoad", {int32_t(1)}},
      InstantiateEvent{2, 2001, "Chicken4", {1, 2, 3}, {0, 0, 0, 1}, 0},
      PlacementEvent{2, 2001, {1, 2, 3}, {0, 0, 0, 1}},
      LeftRoom{},
      RoomFlagsChanged{false, false},
  };
  // Adding a kind to the variant breaks this until a sample of it joins the list.
  ASSERT_EQ(all.size(), std::variant_size_v<Message>);
  for (const Message& m : all) {
    std::vector<uint8_t> b = bytesOf(m);
    Decoded d = decode(b.data(), b.size(), kMaxServerMessageBytes);
    ASSERT_TRUE(d.message) << "kind " << m.index() << ": " << d.error;
    EXPECT_EQ(d.message->index(), m.index());
    // Comparing the second encoding with the first stands in for comparing the messages field by
    // field. A field that encode() forgot would go unnoticed here, but not in the test of the
    // documented bytes.
    EXPECT_EQ(bytesOf(*d.message), b) << "kind " << m.index();
  }
}

TEST(ProtocolTest, DecoderRefusesWhatBreaksTheLimitsWithTheMatchingReason) {
  auto rpcWith = [](Args a) { return bytesOf(Rpc{1, "m", Target::All, std::move(a)}); };
  std::vector<uint8_t> truncated = rpcWith({int32_t(5)});
  // Cuts the int argument from four bytes to three, so the message ends inside a value.
  truncated.pop_back();
  std::vector<uint8_t> trailing = bytesOf(LeaveRoom{});
  trailing.push_back(0);
  std::vector<uint8_t> badTarget = rpcWith({});
  // The target follows the kind (1 byte), the object's number (4), the length of the method's name
  // (2) and the name "m" (1), so it sits at index 8.
  badTarget[1 + 4 + 2 + 1] = 9;
  std::vector<uint8_t> nanPlacement = bytesOf(Placement{1001, {0, 0, 0}, {0, 0, 0, 1}});
  // The position starts at index 5, after the kind and the object's number. Four bytes of ff are a
  // float with all exponent bits set and a nonzero fraction.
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
    // The limit is left at its default here, which is the one that the oversized case exceeds by a
    // single byte.
    Decoded d = decode(k.bytes.data(), k.bytes.size());
    EXPECT_FALSE(d.message) << k.name;
    EXPECT_EQ(d.reason, k.reason) << k.name << ": " << d.error;
    EXPECT_FALSE(d.error.empty()) << k.name;
  }
  // At the limits exactly, all is well.
  std::vector<uint8_t> full = rpcWith(Args(kMaxArgs, std::string(100, 's')));
  // Guards against limits that are off by one: exactly kMaxArgs arguments must pass, while the
  // case above with one more is refused.
  EXPECT_TRUE(decode(full.data(), full.size()).message);
}

// Reads back the RpcEvents framed in `packet` and checks that their first arguments count on
// from `next` (which ends past the last one).
void expectFramedInOrder(const std::vector<uint8_t>& packet, int32_t& next) {
  // The frames arrive in the callback without their length. Since next belongs to the caller, the
  // count runs on over several packets, and a message lost or swapped between two packets shows as
  // well as one within a packet.
  FrameError e = forEachFrame(packet.data(), packet.size(), kMaxMessageBytes, [&](const uint8_t* d, size_t n) {
    Decoded m = decode(d, n);
    EXPECT_TRUE(m.message);
    EXPECT_EQ(std::get<int32_t>(std::get<RpcEvent>(*m.message).args[0]), next++);
    return true;
  });
  EXPECT_FALSE(e) << e.text;
}

TEST(ProtocolTest, PackerFillsPacketsInOrderAndFramesReadBack) {
  Packer p;
  // With its two-byte length, each message takes 44 bytes: 1 for the kind, 4 and 4 for the
  // numbers, 22 for the name, 1 for the count and 5 for each argument. Together that is 22000
  // bytes.
  for (int32_t i = 0; i < 500; ++i) p.add(RpcEvent{1, 1, "updatePlayerDistance", {int32_t(i), float(i)}});
  auto packets = p.take();
  EXPECT_TRUE(p.empty());
  ASSERT_GT(packets.size(), 1u);
  int32_t next = 0;
  for (auto& packet : packets) {
    EXPECT_LE(packet.size(), kPackTargetBytes);
    expectFramedInOrder(packet, next);
  }
  // The checks inside the packets would not notice messages missing at the end, so the final count
  // has to be compared too.
  EXPECT_EQ(next, 500);
}

TEST(ProtocolTest, OnePacketFramesEveryMessageAsThePackerDoes) {
  const std::vector<Message> few = {Hello{kProtocolVersion, "Ann"}, JoinLobby{"myLobby", LobbyType::SqlFilter},
                                    RpcEvent{1, 1, "ping", {int32_t(3)}}};
  Packer p;
  for (const Message& m : few) p.add(m);
  auto packed = p.take();
  ASSERT_EQ(packed.size(), 1u);
  // For a list that fits into one packet the two ways of framing must agree byte for byte, so a
  // receiver cannot tell which was used.
  EXPECT_EQ(framePacket(few), packed[0]);
  EXPECT_TRUE(framePacket({}).empty());
  // Past the packer's target size it stays one packet, every frame in order.
  std::vector<Message> many;
  for (int32_t i = 0; i < 300; ++i) many.push_back(RpcEvent{1, 1, "updatePlayerDistance", {int32_t(i)}});
  std::vector<uint8_t> big = framePacket(many);
  EXPECT_GT(big.size(), kPackTargetBytes);
  int32_t next = 0;
  expectFramedInOrder(big, next);
  EXPECT_EQ(next, 300);
}

TEST(ProtocolTest, FramingRefusesBrokenPackets) {
  // The callback accepts every frame, so a refusal can only come from the framing itself.
  auto check = [](std::vector<uint8_t> bytes, DropReason want) {
    FrameError e =
        forEachFrame(bytes.data(), bytes.size(), kMaxMessageBytes, [](const uint8_t*, size_t) { return true; });
    EXPECT_EQ(e.reason, want) << e.text;
  };
  check({0x05}, DropReason::Malformed);              // half a length
  check({0x05, 0x00, 0x01}, DropReason::Malformed);  // frame longer than the packet
  check({0x00, 0x00}, DropReason::Malformed);        // empty frame
  // The length is stored low byte first: 01 10 is 0x1001, or 4097. The packet is also far too
  // short for it, so the answer Oversized shows that the limit is tested before the fit.
  check({0x01, 0x10, 0x01}, DropReason::Oversized);  // 4097-byte frame
  // A packet of zeros would also fail as an empty frame; Oversized shows that the size of the
  // whole packet is judged first.
  check(std::vector<uint8_t>(kMaxPacketBytes + 1, 0), DropReason::Oversized);
  std::vector<uint8_t> many;
  // The <= makes one frame more than allowed. Each is well formed, with length 1 and one byte of
  // content, so only their number is at fault.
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
  // The relayed bytes must equal a fresh encoding of the event from sender 5. The target is not
  // among them, because an RpcEvent has no such field.
  EXPECT_EQ(relayed.buffer(), bytesOf(RpcEvent{5, 1, "sendPlayerStats", call.args}));
  // What the decoder refuses, the relay check refuses too.
  std::vector<uint8_t> tooMany = bytesOf(Rpc{1, "m", Target::All, Args(kMaxArgs + 1, int32_t(0))});
  std::vector<uint8_t> longString = bytesOf(Rpc{1, "m", Target::All, {std::string(kMaxStringArgBytes + 1, 'x')}});
  std::vector<uint8_t> trailing = b;
  trailing.push_back(0);
  // Each of these breaks one rule while the rest of the message stays valid, so a relay that
  // skipped that rule would pass on a call that its receivers refuse.
  for (auto* bad : {&tooMany, &longString, &trailing}) EXPECT_FALSE(viewRpc(bad->data(), bad->size(), v));
}

}  // namespace
}  // namespace pc::net

namespace pc::net {
namespace {

// Reads two digits and skips one character for each byte, so "4e 01" gives 4e and 01. Where a long
// text is split over several literals, each part but the last must end in a space, or every byte
// after the seam is read wrongly. The last pair needs none.
std::vector<uint8_t> hexBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 3) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The bytes of one message of every kind, as PROTOCOL.md lays them out: a change to the wire
// shows here first (and then belongs in the document too).
TEST(ProtocolTest, EveryKindEncodesToTheDocumentedBytes) {
  // Numbers are stored low byte first: 1001 is 0x3e9 and appears as e9 03 00 00, and -5 as fb ff
  // ff ff. Strings carry a two-byte length. The version is written as a plain 1 and not as
  // kProtocolVersion, so that these bytes do not depend on the current version.
  struct Golden {
    Message message;
    std::string hex;
  } cases[] = {
      // kind 1, u16 version 1, str "Ann"
      {Hello{1, "Ann"}, "01 01 00 03 00 41 6e 6e"},
      {SetNickName{"Bo"}, "02 02 00 42 6f"},
      // type 1: SQL filter
      {JoinLobby{"L", LobbyType::SqlFilter}, "03 01 00 4c 01"},
      {GetRoomList{"L", "a=1"}, "04 01 00 4c 03 00 61 3d 31"},
      // flags 01: visible, not open; props: "C0" string "b0", "n" int -5; keys: "C0"
      {CreateRoom{"L", "R", 2, true, false, {{"C0", std::string("b0")}, {"n", -5}}, {"C0"}},
       "05 01 00 4c 01 00 52 02 01 02 02 00 43 30 01 02 00 62 30 01 00 6e 00 fb ff ff ff 01 02 00 43 30"},
      {JoinRoom{"R"}, "06 01 00 52"},
      {LeaveRoom{}, "07"},
      // target 1; args: int -2, float 1.5, string "s"
      {Rpc{1001, "m", Target::AllBuffered, {int32_t(-2), 1.5f, std::string("s")}},
       "08 e9 03 00 00 01 00 6d 01 03 00 fe ff ff ff 01 00 00 c0 3f 02 01 00 73"},
      {Instantiate{1001, "C", {1, 2, 3}, {0, 0, 0, 1}, 7},
       "09 e9 03 00 00 01 00 43 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3f "
       "07"},
      {Placement{1001, {1, 2, 3}, {0, 0, 0, 1}},
       "0a e9 03 00 00 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3f"},
      {JoinRandomRoom{"L", ""}, "0b 01 00 4c 00 00"},
      // open, hidden: 02
      {SetRoomFlags{true, false}, "0c 02"},
      {Welcome{1}, "40 01 00"},
      {LobbyJoined{"L"}, "41 01 00 4c"},
      {RoomList{"L", {{"R", 1, 2, {{"C0", std::string("b0")}}}}},
       "42 01 00 4c 01 01 00 52 01 02 01 02 00 43 30 01 02 00 62 30"},
      {RoomListFailed{"bad"}, "43 03 00 62 61 64"},
      {JoinFailed{JoinError::Full, "R"}, "44 01 01 00 52"},
      // flags 07: visible, open, created
      {Joined{"R", 2, 1, 4, true, true, true, {{"C0", std::string("b0")}}, {"C0"}, {{1, "A"}, {2, "B"}}},
       "45 01 00 52 02 00 00 00 01 00 00 00 04 07 01 02 00 43 30 01 02 00 62 30 01 02 00 43 30 02 01 00 00 00 01 00 41 "
       "02 00 00 00 01 00 42"},
      {PlayerEntered{{3, "C"}}, "46 03 00 00 00 01 00 43"},
      {PlayerLeft{1}, "47 01 00 00 00"},
      {MasterChanged{2}, "48 02 00 00 00"},
      {NickChanged{2, "Bo"}, "49 02 00 00 00 02 00 42 6f"},
      {RpcEvent{2, 1, "m", {int32_t(1)}}, "4a 02 00 00 00 01 00 00 00 01 00 6d 01 00 01 00 00 00"},
      {InstantiateEvent{2, 2001, "C", {1, 2, 3}, {0, 0, 0, 1}, 0},
       "4b 02 00 00 00 d1 07 00 00 01 00 43 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 00 00 00 00 00 00 00 00 00 00 "
       "00 80 3f 00"},
      {PlacementEvent{2, 2001, {1, 2, 3}, {0, 0, 0, 1}},
       "4c 02 00 00 00 d1 07 00 00 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 "
       "3f"},
      {LeftRoom{}, "4d"},
      // visible, closed: 01
      {RoomFlagsChanged{false, true}, "4e 01"},
  };
  ASSERT_EQ(std::size(cases), std::variant_size_v<Message>);
  for (const Golden& g : cases) {
    SCOPED_TRACE(g.hex);
    EXPECT_EQ(bytesOf(g.message), hexBytes(g.hex));
    std::vector<uint8_t> wire = hexBytes(g.hex);
    // Decodes the handwritten bytes rather than the encoder's output, so an encoder and a decoder
    // that share the same mistake cannot agree their way past this test.
    Decoded d = decode(wire.data(), wire.size(), kMaxServerMessageBytes);
    ASSERT_TRUE(d.message) << d.error;
    EXPECT_EQ(d.message->index(), g.message.index());
    EXPECT_EQ(kindOf(*d.message), wire[0]);
    // The kind byte alone tells the direction: in this table the client's kinds run from 01 to 0c
    // and the server's start at 40.
    EXPECT_EQ(isClientMessage(*d.message), wire[0] < kServerKindBase);
  }
}

TEST(ProtocolTest, RoomFlagsRefuseBitsTheyDoNotDefine) {
  // Bit 0 is visible, bit 1 open and bit 2 created. The initialisers differ in order: CreateRoom
  // takes visible before open, while SetRoomFlags and RoomFlagsChanged take open first, so {true,
  // false} means 01 in one and 02 in the others.
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
  } cases[] = {
      {{SetRoomFlags::kKind, 0x03}, true},
      {{SetRoomFlags::kKind, 0x04}, false},  // "created" is the server's, in Joined only
      {{RoomFlagsChanged::kKind, 0x80}, false},
      {bytesOf(Joined{"R", 1, 1, 2, true, true, true, {}, {}, {}}), true},
  };
  for (const Case& k : cases) {
    Decoded d = decode(k.bytes.data(), k.bytes.size(), kMaxServerMessageBytes);
    EXPECT_EQ(bool(d.message), k.ok) << d.error;
    EXPECT_EQ(d.reason, k.ok ? DropReason::None : DropReason::Malformed);
  }
  std::vector<uint8_t> joined = bytesOf(Joined{"R", 1, 1, 2, true, true, true, {}, {}, {}});
  // The flags come after the kind (1), the length of the name (2), "R" (1), the two actor numbers
  // (4 and 4) and the player limit (1), at index 13. Setting 0x08 turns 07 into 0f, which adds the
  // first bit that Joined leaves undefined.
  joined[1 + 2 + 1 + 4 + 4 + 1] |= 0x08;
  EXPECT_FALSE(decode(joined.data(), joined.size(), kMaxServerMessageBytes).message);
}

}  // namespace
}  // namespace pc::net
