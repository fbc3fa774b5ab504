// The simulated network's own promises: delivery per channel under faults, latency, the
// connection's life (refusal, timeouts, a late listener, a crashed server).
#include "net/sim/network.h"

#include <gtest/gtest.h>

namespace pc::net::sim {
namespace {

// Stores the low 24 bits with the lowest byte first, so 1000 becomes e8 03 00. number() reverses
// this and needs at least three bytes.
std::vector<uint8_t> packet(uint32_t n) { return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)}; }
uint32_t number(const std::vector<uint8_t>& p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

// A listening host and a client already connected to it. Tests send through either side, call
// run() to let time pass, then read what was collected.
struct Pair {
  explicit Pair(const LinkFaults& faults, uint64_t seed = 11)
      : network(seed), transport(network.makeTransport(faults)) {
    std::string error;
    EXPECT_TRUE(transport->connect("10.0.0.1", 7000, error)) << error;
    run(1.0);
    EXPECT_TRUE(transport->connected());
  }
  // Runs `seconds` in 10 ms steps, collecting what each side got.
  void run(double seconds) {
    // The small slack stops rounding from adding a step: ten additions of 0.01 give slightly less
    // than 0.1, which would otherwise start an eleventh.
    for (double t = 0; t < seconds - 1e-9; t += 0.01) {
      network.advance(0.01);
      std::vector<Host::Event> he;
      host.poll(he);
      for (auto& e : he) {
        if (e.kind == Host::Event::Connected) connection = e.connection;
        if (e.kind == Host::Event::Received) toHost[e.channel].push_back(number(e.data));
        if (e.kind == Host::Event::Disconnected) hostSawDisconnect = true;
      }
      std::vector<TransportEvent> te;
      transport->poll(te);
      // The Connected event from the constructor's run stays in this list, so tests count it along
      // with their own events.
      for (auto& e : te) clientEvents.push_back(e);
    }
  }
  // Members are initialised in this order: the network must exist before host and transport are
  // made from it, and the host listens before the constructor body connects.
  Network network;
  Host& host = network.listen("10.0.0.1", 7000);
  std::unique_ptr<SimTransport> transport;
  ConnectionId connection = 0;
  std::vector<uint32_t> toHost[kChannelCount];
  std::vector<TransportEvent> clientEvents;
  bool hostSawDisconnect = false;
};

ChannelFaults awful() {
  ChannelFaults f;
  f.latency = 0.04;
  f.jitter = 0.05;
  f.loss = 0.3;
  f.duplicate = 0.2;
  f.reorder = 0.2;
  return f;
}

TEST(SimNetworkTest, ReliableChannelDeliversEverythingOnceAndInOrderOverAnAwfulLink) {
  Pair p(LinkFaults::uniform(awful()));
  for (uint32_t i = 0; i < 1000; ++i) {
    p.transport->send(kChannelReliable, packet(i));
    // Time moves one step for every ten packets, so they go out in bursts and the whole send takes
    // about a second. The long run afterwards leaves time for resends.
    if (i % 10 == 0) p.run(0.01);
  }
  p.run(10);
  ASSERT_EQ(p.toHost[kChannelReliable].size(), 1000u);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(p.toHost[kChannelReliable][i], i);
  LinkStats s = p.transport->stats();
  // At a loss of 0.3 and duplication of 0.2, a thousand packets suggest about 300 and 200, so
  // these bounds leave room for chance.
  EXPECT_GT(s.lost, 200u);
  EXPECT_GT(s.duplicated, 100u);
  EXPECT_GT(s.discarded, 0u);
}

TEST(SimNetworkTest, SequencedChannelLosesButNeverDeliversTwiceOrBackwards) {
  Pair p(LinkFaults::uniform(awful()));
  for (uint32_t i = 0; i < 1000; ++i) {
    p.transport->send(kChannelPlacement, packet(i));
    // Packets leave 10 ms apart while the jitter is 50 ms, so later ones can overtake earlier
    // ones.
    p.run(0.01);
  }
  p.run(2);
  const auto& got = p.toHost[kChannelPlacement];
  EXPECT_LT(got.size(), 800u);  // lost stays lost, and stale ones are dropped
  EXPECT_GT(got.size(), 300u);
  // Strictly rising numbers rule out both a repeat and a step backwards.
  for (size_t i = 1; i < got.size(); ++i) ASSERT_LT(got[i - 1], got[i]);
}

TEST(SimNetworkTest, NothingArrivesBeforeItsLatency) {
  ChannelFaults f;
  f.latency = 0.1;
  Pair p(LinkFaults::uniform(f));
  p.transport->send(kChannelReliable, packet(42));
  // 0.09 s is just short of the 0.1 s latency; the next run brings the total to 0.11 s.
  p.run(0.09);
  EXPECT_TRUE(p.toHost[kChannelReliable].empty());
  p.run(0.02);
  EXPECT_EQ(p.toHost[kChannelReliable], std::vector<uint32_t>{42});
}

TEST(SimNetworkTest, TheServersDisconnectFollowsWhatItSentBefore) {
  ChannelFaults f = awful();
  Pair p(LinkFaults::uniform(f));
  for (uint32_t i = 0; i < 50; ++i) p.host.send(p.connection, kChannelReliable, packet(i));
  p.host.disconnect(p.connection, 7);
  p.run(10);
  ASSERT_EQ(p.clientEvents.size(), 52u);  // connected, 50 packets, the disconnect
  EXPECT_EQ(p.clientEvents.front().kind, TransportEvent::Connected);
  // Index 0 holds the Connected event, so packet i sits at i + 1.
  for (uint32_t i = 0; i < 50; ++i) EXPECT_EQ(number(p.clientEvents[i + 1].data), i);
  EXPECT_EQ(p.clientEvents.back().kind, TransportEvent::Disconnected);
  EXPECT_EQ(p.clientEvents.back().code, 7u);
  EXPECT_FALSE(p.transport->connected());
}

TEST(SimNetworkTest, ConnectingToNobodyFailsAtTheTimeoutAndALateListenerIsFound) {
  Network network;
  LinkFaults faults;
  faults.timeout = 2;
  auto t = network.makeTransport(faults);
  std::string error;
  ASSERT_TRUE(t->connect("10.0.0.9", 9, error));
  std::vector<TransportEvent> events;
  // 195 steps make 1.95 s, just inside the 2 s timeout, and the ten steps after them reach 2.05 s.
  // The checks rely on poll adding to the vector without clearing it.
  for (int i = 0; i < 195; ++i) {
    network.advance(0.01);
    t->poll(events);
  }
  EXPECT_TRUE(events.empty());
  for (int i = 0; i < 10; ++i) {
    network.advance(0.01);
    t->poll(events);
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TransportEvent::ConnectFailed);

  // A server that starts while the request is being resent answers one of the resends.
  events.clear();
  ASSERT_TRUE(t->connect("10.0.0.9", 9, error));
  // The first half second passes with nobody listening. The loop below adds at most one second, so
  // the answer must come within 1.5 s, before the timeout.
  network.advance(0.5);
  t->poll(events);
  network.listen("10.0.0.9", 9);
  for (int i = 0; i < 100 && events.empty(); ++i) {
    network.advance(0.01);
    t->poll(events);
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TransportEvent::Connected);
}

TEST(SimNetworkTest, ACrashedServerIsNoticedAtTheTimeout) {
  LinkFaults faults;
  faults.timeout = 3;
  Pair p(faults);
  p.host.crash();
  p.run(2.9);
  EXPECT_EQ(p.clientEvents.size(), 1u);  // still only the connect
  // The total is now 3.1 s, past the 3 s timeout. Code 0 tells this silence apart from a
  // disconnect the server sent with its own code.
  p.run(0.2);
  ASSERT_EQ(p.clientEvents.size(), 2u);
  EXPECT_EQ(p.clientEvents.back().kind, TransportEvent::Disconnected);
  EXPECT_EQ(p.clientEvents.back().code, 0u);
}

TEST(SimNetworkTest, AClientsDisconnectReachesTheServerAfterItsData) {
  Pair p(LinkFaults::uniform(awful()));
  for (uint32_t i = 0; i < 20; ++i) p.transport->send(kChannelReliable, packet(i));
  // No time passes between the sends and this call, so the packets are still on their way when the
  // client disconnects.
  p.transport->disconnect();
  p.run(5);
  EXPECT_EQ(p.toHost[kChannelReliable].size(), 20u);
  EXPECT_TRUE(p.hostSawDisconnect);
  EXPECT_EQ(p.host.connectionCount(), 0u);
}

}  // namespace
}  // namespace pc::net::sim
