// The client's state machine, and what the client itself refuses from the server, against a
// hand-driven server on the simulated network.
#include <gtest/gtest.h>

#include "net/client.h"
#include "net/framing.h"
#include "net/sim/network.h"

namespace pc::net {
namespace {

// Each row is a state, an event and the state that must follow. An event with no meaning in a
// state leaves that state alone, which is how late or repeated news is absorbed: Disconnected +
// Welcomed stays Disconnected instead of reviving a connection that was given up.
TEST(ClientStateTest, OneTransitionFunctionMovesBetweenTheStates) {
  using S = ClientState;
  using E = ClientEvent;
  struct Case {
    S from;
    E event;
    S to;
  } cases[] = {
      // connecting, and each way it can fail
      {S::Disconnected, E::ConnectStarted, S::Connecting},
      {S::Connecting, E::Welcomed, S::Connected},
      {S::Connecting, E::ConnectRefused, S::ConnectFailed},
      {S::Connecting, E::ConnectTimedOut, S::ConnectTimedOut},
      {S::Connecting, E::TransportLost, S::ConnectFailed},
      {S::Connecting, E::DroppedByServer, S::Dropped},  // e.g. a wrong protocol version
      // every failure state (and a plain disconnect) may connect again
      {S::ConnectFailed, E::ConnectStarted, S::Connecting},
      {S::ConnectTimedOut, E::ConnectStarted, S::Connecting},
      {S::ConnectionLost, E::ConnectStarted, S::Connecting},
      {S::Dropped, E::ConnectStarted, S::Connecting},
      // a connect while active changes nothing
      {S::Connecting, E::ConnectStarted, S::Connecting},
      {S::InRoom, E::ConnectStarted, S::InRoom},
      // rooms
      {S::Connected, E::RoomRequested, S::Joining},
      {S::Joining, E::RoomJoined, S::InRoom},
      {S::Joining, E::RoomRefused, S::Connected},
      {S::Joining, E::LeaveRequested, S::Leaving},
      {S::InRoom, E::LeaveRequested, S::Leaving},
      {S::Leaving, E::RoomLeft, S::Connected},
      {S::Leaving, E::RoomJoined, S::Leaving},  // a join answered after the leave was sent
      {S::Leaving, E::RoomRefused, S::Leaving},
      {S::InRoom, E::RoomRequested, S::InRoom},  // one room at a time
      {S::Connected, E::RoomJoined, S::Connected},
      {S::Connected, E::Welcomed, S::Connected},
      // losing the connection
      {S::Connected, E::TransportLost, S::ConnectionLost},
      {S::InRoom, E::TransportLost, S::ConnectionLost},
      {S::Leaving, E::TransportLost, S::ConnectionLost},
      {S::InRoom, E::DroppedByServer, S::Dropped},
      {S::Joining, E::DroppedByServer, S::Dropped},
      {S::Disconnected, E::TransportLost, S::Disconnected},  // late news of an old connection
      {S::Dropped, E::TransportLost, S::Dropped},
      // disconnecting: from anywhere, and it clears a failure
      {S::InRoom, E::DisconnectRequested, S::Disconnected},
      {S::Connecting, E::DisconnectRequested, S::Disconnected},
      {S::ConnectionLost, E::DisconnectRequested, S::Disconnected},
      {S::Disconnected, E::Welcomed, S::Disconnected},
  };
  for (const Case& k : cases)
    EXPECT_EQ(nextClientState(k.from, k.event), k.to)
        << clientStateName(k.from) << " + " << clientEventName(k.event) << " gave "
        << clientStateName(nextClientState(k.from, k.event)) << ", wanted " << clientStateName(k.to);
}

// A server the test speaks for, message by message.
class HandServer : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared. The host and the client's transport
  // are both made from the network, so it has to come first.
  sim::Network network{3};
  sim::Host& host = network.listen("10.0.0.1", 5055);
  Client client{network.makeTransport()};
  // Set by step() when the host sees a connection arrive. say() sends to it, so the client must
  // have connected and been stepped before the server can speak.
  sim::ConnectionId connection = 0;
  std::vector<Message> received;  // what the client sent

  // One 10 ms tick: the clock moves, the server side drains its events, then the client is
  // serviced at the same simulated time. What the client sends while being serviced can reach the
  // host in the next step at the earliest, which is why callers step more than once.
  void step() {
    network.advance(0.01);
    std::vector<sim::Host::Event> events;
    host.poll(events);
    for (auto& e : events) {
      if (e.kind == sim::Host::Event::Connected) connection = e.connection;
      if (e.kind == sim::Host::Event::Received)
        forEachFrame(e.data.data(), e.data.size(), kMaxMessageBytes, [&](const uint8_t* d, size_t n) {
          Decoded m = decode(d, n);
          // Bytes that do not decode are left out, so received counts well-formed messages only.
          if (m.message) received.push_back(std::move(*m.message));
          return true;
        });
    }
    client.service(network.now());
  }
  // Speaks as the server: frames the message as the real packing does, sends it on the given
  // channel and steps twice. The second step gives the client's reaction to the first a chance to
  // show up in received.
  void say(const Message& m, uint8_t channel = kChannelReliable) {
    Packer p;
    p.add(m);
    for (auto& packet : p.take()) host.send(connection, channel, packet);
    step();
    step();
  }
  void connectAndJoin() {
    client.connect("10.0.0.1", 5055, "Me");
    for (int i = 0; i < 5; ++i) step();
    // A transport that is up is not enough: after five steps the Hello has reached the server, yet
    // the client stays in Connecting until the Welcome is said.
    ASSERT_EQ(client.state(), ClientState::Connecting);
    ASSERT_FALSE(received.empty());
    ASSERT_TRUE(std::holds_alternative<Hello>(received[0]));
    say(Welcome{});
    ASSERT_EQ(client.state(), ClientState::Connected);
    client.joinRoom("r");
    step();
    // The client under test is actor 2. Actor 1 is the master and will own the object, and actor 3
    // exists so that a forged message can come from a real member of the room.
    Joined j;
    j.name = "r";
    j.actorNumber = 2;
    j.masterActor = 1;
    j.maxPlayers = 3;
    j.players = {{1, "Owner"}, {2, "Me"}, {3, "Other"}};
    say(j);
    ASSERT_EQ(client.state(), ClientState::InRoom);
  }
};

TEST_F(HandServer, PlacementIsTakenOnlyFromTheObjectsOwner) {
  connectAndJoin();
  say(InstantiateEvent{1, 1001, "Chicken0", {0, 0, 0}, {}, 0});
  ASSERT_NE(client.object(1001), nullptr);
  // A relay that lets a forged placement through: the client still refuses it.
  say(PlacementEvent{3, 1001, {5, 5, 5}, {}}, kChannelPlacement);
  EXPECT_EQ(client.object(1001)->pose.position, (NetVec3{0, 0, 0}));
  // The same kind of message on the same channel, now from actor 1, is accepted. This shows that
  // the refusal above hung on the sender and not on the channel or the object.
  say(PlacementEvent{1, 1001, {0, 0, -2}, {}}, kChannelPlacement);
  EXPECT_EQ(client.object(1001)->pose.position, (NetVec3{0, 0, -2}));
}

TEST_F(HandServer, ANickNameWithAControlCharacterIsRefusedBeforeItIsSent) {
  connectAndJoin();
  size_t sent = received.size();
  // The last case matters for the range of the check: 0x7f lies above the printable characters, so
  // looking only for bytes below 0x20 would let it through.
  for (const char* nick : {"Eve\n", "\x1b[31mEve", "E\tve", "Eve\x7f"}) {
    client.setNickName(nick);
    EXPECT_EQ(client.lastError(), "nick name with a control character");
  }
  // Two steps give a message sent by mistake time to arrive; without them the count below would
  // hold even if the client had sent one.
  step();
  step();
  EXPECT_EQ(received.size(), sent);  // nothing for the server to drop us for
  EXPECT_EQ(client.nickName(), "Me");
  client.setNickName("Eve");
  step();
  step();
  ASSERT_EQ(received.size(), sent + 1);
  EXPECT_TRUE(std::holds_alternative<SetNickName>(received.back()));
}

TEST(ClientConnectTest, ANickNameWithAControlCharacterFailsToConnect) {
  sim::Network network;
  Client client{network.makeTransport()};
  std::string why;
  client.callbacks.connectFailed = [&](const std::string& w) { why = w; };
  // Nothing listens on this network, yet the reason reported must be the nick name, so the name is
  // checked before the outcome of connecting can matter.
  client.connect("10.0.0.1", 5055, "Eve\r\nforged");
  client.service(0);
  EXPECT_EQ(why, "nick name with a control character");
  EXPECT_EQ(client.state(), ClientState::ConnectFailed);
}

TEST_F(HandServer, AWrongVersionDropIsTheDroppedStateWithItsReason) {
  // No Welcome is said here, so the client is still Connecting when the drop comes. The steps are
  // needed for the host to learn the connection that it then ends.
  client.connect("10.0.0.1", 5055, "Me");
  for (int i = 0; i < 5; ++i) step();
  DropReason why = DropReason::None;
  client.callbacks.disconnected = [&](DropReason r) { why = r; };
  // The reason crosses as a plain number handed to the disconnect, and the client has to turn it
  // back into the same DropReason for its callback.
  host.disconnect(connection, uint32_t(DropReason::Protocol));
  step();
  step();
  EXPECT_EQ(client.state(), ClientState::Dropped);
  EXPECT_EQ(why, DropReason::Protocol);
  // And it can connect again from there.
  client.connect("10.0.0.1", 5055, "Me");
  EXPECT_EQ(client.state(), ClientState::Connecting);
}

TEST(ClientConnectTest, AnUnknownHostFailsAtTheNextService) {
  sim::Network network;
  Client client{network.makeTransport()};
  std::string why;
  client.callbacks.connectFailed = [&](const std::string& w) { why = w; };
  client.connect("no.such.host", 5055, "Me");
  EXPECT_TRUE(why.empty());  // outcomes are reported from service()
  // Time zero is enough, because the failure is already known and waits only for a service call to
  // report it.
  client.service(0);
  EXPECT_EQ(why, "unknown host no.such.host");
  EXPECT_EQ(client.state(), ClientState::ConnectFailed);
  client.disconnect();
  EXPECT_EQ(client.state(), ClientState::Disconnected);
}

}  // namespace
}  // namespace pc::net
