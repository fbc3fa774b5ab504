#pragma once
// The simulated network's faults are the shared fault model (net/fault_model.h).
#include "net/fault_model.h"

namespace pc::net::sim {

using pc::net::ChannelFaults;
using pc::net::LinkFaults;

}  // namespace pc::net::sim
