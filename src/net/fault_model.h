#pragma once
// What a network does to the datagrams that cross it, per channel, and the one place that draws
// a datagram's fate. The simulated network (sim/network.h) and the fault setting of a real
// client's transport (faulty_transport.h) both use it, so a fault reads the same in either.
// The channels keep the delivery ENet gives them whatever the faults: the reliable channel
// resends what is lost and delivers once and in order (a loss shows as delay, a long outage as a
// lost connection); the placement channel is unreliable and sequenced (lost stays lost, a
// duplicate or an update older than one already delivered is discarded).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "net/limits.h"

namespace pc::net {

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
  // The wait before the first resend of a reliable datagram on `ch`, and the one after `interval`.
  double firstResendInterval(uint8_t ch) const { return resendAfter + 2 * channel[ch].latency; }
  double nextResendInterval(double interval) const { return std::min(interval * 2, maxResendInterval); }
  bool any() const {
    for (const ChannelFaults& f : channel)
      if (f.latency > 0 || f.jitter > 0 || f.loss > 0 || f.duplicate > 0 || f.reorder > 0) return true;
    return false;
  }
};

// splitmix64: small, portable, and the same sequence on every platform.
struct FaultRng {
  uint64_t s = 0;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
  bool chance(double p) { return p > 0 && unit() < p; }
};

// The fate of one transmission of one datagram: lost, or on its way after `delay[i]` seconds,
// once or (duplicated) twice.
struct Transmission {
  bool lost = false;
  int copies = 0;
  std::array<double, 2> delay{};
};

inline Transmission drawTransmission(const ChannelFaults& f, FaultRng& rng) {
  Transmission t;
  if (rng.chance(f.loss)) {
    t.lost = true;
    return t;
  }
  t.copies = rng.chance(f.duplicate) ? 2 : 1;
  for (int i = 0; i < t.copies; ++i) {
    double delay = f.latency + (f.jitter > 0 ? rng.unit() * f.jitter : 0.0);
    if (rng.chance(f.reorder)) delay += f.reorderDelay;
    t.delay[size_t(i)] = delay;
  }
  return t;
}

// Reads faults written as `loss=0.05,delay=100,jitter=30`: `loss` and `duplicate` are chances
// (0..1), `delay` the one-way delay and `jitter` its spread either way, in milliseconds (100 and
// 30: each datagram takes 70 to 130 ms), `timeout` in seconds. The same faults go on every
// channel. An empty text is no faults. False, with `error`, for an unknown key or a value out of
// range; `seed` (when the text names one) gets the random seed.
bool parseLinkFaults(const std::string& text, LinkFaults& out, uint64_t* seed, std::string& error);

}  // namespace pc::net
