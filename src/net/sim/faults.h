#pragma once
// What a simulated link does to the datagrams that cross it, per channel. The channels keep the
// delivery ENet gives them whatever the faults: the reliable channel resends what is lost and
// delivers once and in order (a loss shows as delay, a long outage as a lost connection); the
// placement channel is unreliable and sequenced (lost stays lost, a duplicate or an update older
// than one already delivered is discarded).
#include <array>
#include <cstdint>

#include "net/limits.h"

namespace pc::net::sim {

struct ChannelFaults {
  double latency = 0.0;        // one way, in seconds
  double jitter = 0.0;         // each datagram takes up to this much longer (uniform)
  double loss = 0.0;           // chance that one datagram is lost
  double duplicate = 0.0;      // chance that one datagram arrives twice
  double reorder = 0.0;        // chance that one datagram is held back by reorderDelay
  double reorderDelay = 0.05;  // seconds
};

struct LinkFaults {
  std::array<ChannelFaults, kChannelCount> channel{};
  // Reliable resends: the first after resendAfter (plus the round trip), each later one after
  // twice the one before, at most maxResendInterval apart. A reliable datagram (or connection
  // request) still not through `timeout` seconds after it was first sent ends the connection,
  // as ENet's peer timeout does.
  double resendAfter = 0.1;
  double maxResendInterval = 1.0;
  double timeout = 5.0;

  // The same faults on every channel.
  static LinkFaults uniform(const ChannelFaults& f) {
    LinkFaults l;
    l.channel.fill(f);
    return l;
  }
  // Only a latency, on every channel.
  static LinkFaults withLatency(double seconds) {
    ChannelFaults f;
    f.latency = seconds;
    return uniform(f);
  }
};

}  // namespace pc::net::sim
