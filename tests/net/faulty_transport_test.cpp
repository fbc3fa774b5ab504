// The fault setting of a real client's transport: reliable packets late but all there and in
// order, placement lost and sequenced, the delays within delay ± jitter, a dead link ending the
// connection, and the setting's text. The wrapped transport is a fault-free simulated link, so
// the fake clock says exactly when each packet crossed.
#include "net/faulty_transport.h"

#include <gtest/gtest.h>

#include <map>

#include "net/sim/network.h"

namespace pc::net {
namespace {

// Writes the low three bytes of n, lowest first, so numbers below 2^24 survive the trip: 300 is
// 0x12c and becomes 2c 01 00.
std::vector<uint8_t> packet(uint32_t n) { return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)}; }
// The inverse of packet(). It reads three bytes without looking at the size, so it is meant only
// for packets made there.
uint32_t number(const std::vector<uint8_t>& p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

// A client transport wrapped in faults, facing a plain simulated host. The host sends through no
// wrapper of its own, so faults on packets in either direction come from the client's side. Once
// constructed, the link is connected and the clock stands at about 1 s.
struct FaultyLink {
  explicit FaultyLink(const std::string& faults) {
    LinkFaults f;
    std::string error;
    // A constructor cannot use the ASSERT macros, since they return from the function, so failures
    // here are noted with EXPECT.
    EXPECT_TRUE(parseLinkFaults(faults, f, nullptr, error)) << error;
    auto* raw = network.makeTransport().release();
    inner = raw;
    // The wrapper takes over the pointer released above. Its clock reads the network through this,
    // so a FaultyLink has to stay at one address while the transport lives.
    transport = makeFaultyTransport(std::unique_ptr<Transport>(raw), f, 5, [this] { return network.now(); });
    EXPECT_TRUE(transport->connect("10.0.0.1", 7000, error)) << error;
    run(1.0);
    EXPECT_TRUE(connected);
  }
  // Runs `seconds` in 5 ms steps, noting when each side got what.
  void run(double seconds) {
    // The small tolerance keeps rounding in the sum from adding a step: run(0.01) makes exactly
    // two steps, at t = 0 and t = 0.005.
    for (double t = 0; t < seconds - 1e-9; t += 0.005) {
      network.advance(0.005);
      std::vector<sim::Host::Event> he;
      host.poll(he);
      for (auto& e : he) {
        if (e.kind == sim::Host::Event::Connected) connection = e.connection;
        // The time noted is that of the poll, so it is only as fine as the 5 ms step. The 6 ms of
        // slack in the checks on delay covers this.
        if (e.kind == sim::Host::Event::Received) toHost[e.channel].push_back({number(e.data), network.now()});
        if (e.kind == sim::Host::Event::Disconnected) hostSawDisconnect = true;
      }
      std::vector<TransportEvent> te;
      transport->poll(te);
      for (auto& e : te) {
        if (e.kind == TransportEvent::Connected) connected = true;
        if (e.kind == TransportEvent::Disconnected) disconnected = true;
        if (e.kind == TransportEvent::Received) toClient[e.channel].push_back({number(e.data), network.now()});
      }
    }
  }
  struct Got {
    uint32_t n;
    double at;
  };
  // Declared before the transport and so destroyed after it, because the transport and its clock
  // still refer to the network.
  sim::Network network{3};
  sim::Host& host = network.listen("10.0.0.1", 7000);
  sim::SimTransport* inner = nullptr;
  std::unique_ptr<Transport> transport;
  sim::ConnectionId connection = 0;
  bool connected = false, disconnected = false, hostSawDisconnect = false;
  std::map<uint8_t, std::vector<Got>> toHost, toClient;
};

TEST(FaultyTransport, ReliablePacketsBothWaysAllArriveOnceInOrderLateButNeverEarly) {
  FaultyLink link("loss=0.2,delay=100,jitter=30,duplicate=0.1");
  std::map<uint32_t, double> sentAt;
  // Packets leave 10 ms apart while their delays spread over 60 ms, from 70 to 130. Later ones can
  // therefore overtake earlier ones on the way, and the receiving side has to restore the order.
  for (uint32_t i = 0; i < 400; ++i) {
    sentAt[i] = link.network.now();
    link.transport->send(kChannelReliable, packet(i));
    link.host.send(link.connection, kChannelReliable, packet(i));
    link.run(0.01);
  }
  link.run(6.0);
  for (auto* side : {&link.toHost, &link.toClient}) {
    const auto& got = (*side)[kChannelReliable];
    ASSERT_EQ(got.size(), 400u);
    int late = 0;
    for (uint32_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].n, i) << "out of order or twice";
      double took = got[i].at - sentAt[i];
      EXPECT_GE(took, 0.070 - 0.006) << "packet " << i;
      // Jitter alone ends at 130 ms, so anything slower was resent or held back behind a packet
      // that was. About 80 of 400 are lost at first, and 40 leaves room for chance.
      late += took > 0.130 + 0.006;
    }
    EXPECT_GT(late, 40) << "a fifth lost should show as resends";
  }
  EXPECT_FALSE(link.disconnected);
}

TEST(FaultyTransport, PlacementIsLostSometimesAndNeverArrivesTwiceOrBackwards) {
  FaultyLink link("loss=0.2,delay=100,jitter=30,duplicate=0.3");
  for (uint32_t i = 0; i < 400; ++i) {
    link.transport->send(kChannelPlacement, packet(i));
    link.host.send(link.connection, kChannelPlacement, packet(i));
    // Further apart than the jitter, so that only the losses thin them out.
    link.run(0.07);
  }
  link.run(1.0);
  for (auto* side : {&link.toHost, &link.toClient}) {
    const auto& got = (*side)[kChannelPlacement];
    // A loss of 0.2 leaves about 320 of 400, and the bounds allow 40 either way.
    EXPECT_GT(got.size(), 280u) << "about a fifth lost";
    EXPECT_LT(got.size(), 360u) << "about a fifth lost";
    // Strictly rising numbers rule out duplicates and reordering at once, while gaps from losses
    // remain allowed.
    for (size_t i = 1; i < got.size(); ++i) ASSERT_LT(got[i - 1].n, got[i].n);
  }
}

TEST(FaultyTransport, ALinkThatLosesEverythingEndsTheConnectionAtTheTimeout) {
  // This link serves for its network, its listening host and a clock at 1 s; the transport under
  // test is the second one, made below.
  FaultyLink link("loss=0,timeout=2");
  LinkFaults dead;
  std::string error;
  ASSERT_TRUE(parseLinkFaults("loss=1,timeout=2", dead, nullptr, error)) << error;
  auto* raw = link.network.makeTransport().release();
  auto t = makeFaultyTransport(std::unique_ptr<Transport>(raw), dead, 1, [&] { return link.network.now(); });
  // The connection request itself crosses (the wrapped link has no faults); the first reliable
  // packet never does.
  ASSERT_TRUE(t->connect("10.0.0.1", 7000, error));
  std::vector<TransportEvent> events;
  // One second passes, half the timeout, so neither a connection nor its end is due yet.
  for (int i = 0; i < 100; ++i) {
    link.network.advance(0.01);
    t->poll(events);
  }
  bool connectedEvent = false;
  for (auto& e : events) connectedEvent |= e.kind == TransportEvent::Connected;
  EXPECT_FALSE(connectedEvent) << "the Connected event travels the reliable way too";
  bool lost = false;
  double at = 0;
  for (int i = 0; i < 400 && !lost; ++i) {
    link.network.advance(0.01);
    events.clear();
    t->poll(events);
    for (auto& e : events) lost |= e.kind == TransportEvent::Disconnected;
    at = link.network.now();
  }
  EXPECT_TRUE(lost);
  // The connection began at 1 s and the timeout is 2 s, so the end is due at 3 s; the margin
  // covers the 10 ms steps.
  EXPECT_NEAR(at, 1.0 + 2.0, 0.05);
}

TEST(FaultyTransport, DisconnectStillSendsWhatWasSentBefore) {
  FaultyLink link("delay=200,jitter=0");
  for (uint32_t i = 0; i < 5; ++i) link.transport->send(kChannelReliable, packet(i));
  link.transport->disconnect();
  // At the disconnect the five packets are still inside their 200 ms delay. Half a second is
  // enough for them to cross and for the host to see the end after them.
  link.run(0.5);
  ASSERT_EQ(link.toHost[kChannelReliable].size(), 5u);
  EXPECT_TRUE(link.hostSawDisconnect);
}

TEST(FaultSetting, ReadsTheTextOrSaysWhatIsWrong) {
  struct Case {
    const char* text;
    bool ok;
    // Latency is the shortest delay and jitter the width of the spread above it, in seconds:
    // delay=100,jitter=30 gives 100 - 30 = 70 ms and 2 * 30 = 60 ms. That is why
    // delay=10,jitter=30 is refused, as its shortest delay would be -20 ms.
    double loss, latency, jitter;
  };
  const Case cases[] = {
      {"", true, 0, 0, 0},
      {"loss=0.05,delay=100,jitter=30", true, 0.05, 0.070, 0.060},
      {" loss = 0.5 , delay=40 ", true, 0.5, 0.040, 0},
      {"delay=100", true, 0, 0.100, 0},
      {"loss=1.5", false, 0, 0, 0},
      {"loss=-0.1", false, 0, 0, 0},
      {"delay=10,jitter=30", false, 0, 0, 0},
      {"lag=100", false, 0, 0, 0},
      {"loss", false, 0, 0, 0},
      {"loss=0.1x", false, 0, 0, 0},
      {"delay=nan", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    LinkFaults f;
    std::string error;
    EXPECT_EQ(parseLinkFaults(c.text, f, nullptr, error), c.ok) << c.text << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    // The text names no channel, so its values have to land on all of them.
    for (const ChannelFaults& ch : f.channel) {
      EXPECT_DOUBLE_EQ(ch.loss, c.loss) << c.text;
      EXPECT_NEAR(ch.latency, c.latency, 1e-12) << c.text;
      EXPECT_NEAR(ch.jitter, c.jitter, 1e-12) << c.text;
    }
  }
  LinkFaults f;
  uint64_t seed = 0;
  std::string error;
  // The seed comes back through its own pointer, which may be null as in the cases above. The
  // timeout is read in seconds, unlike the delays, which are in milliseconds.
  ASSERT_TRUE(parseLinkFaults("seed=42,timeout=8", f, &seed, error)) << error;
  EXPECT_EQ(seed, 42u);
  EXPECT_DOUBLE_EQ(f.timeout, 8.0);
}

}  // namespace
}  // namespace pc::net
