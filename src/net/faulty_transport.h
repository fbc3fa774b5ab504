#pragma once
// A transport that puts a network's faults (fault_model.h) between the client and a real
// transport: every packet, either way, is lost with the channel's chance and delayed by its
// latency and jitter, as on the simulated network. The reliable channel stays reliable and
// ordered: a lost reliable packet is sent again on the resend schedule (so a loss shows as
// delay), later ones wait behind it, and one still not through at the link's timeout ends the
// connection. The placement channel stays unreliable and sequenced. Connection events travel
// in the reliable channel's order. Off unless asked for: the game's `netFault` setting.
#include <cstdint>
#include <functional>
#include <memory>

#include "net/fault_model.h"
#include "net/transport.h"

namespace pc::net {

// `now` is the clock in seconds (default: the steady clock); tests pass a fake one.
std::unique_ptr<Transport> makeFaultyTransport(std::unique_ptr<Transport> inner, const LinkFaults& faults,
                                               uint64_t seed, std::function<double()> now = {});

}  // namespace pc::net
