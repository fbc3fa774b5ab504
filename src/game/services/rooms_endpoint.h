#pragma once
// Where the room service for online play is, as an engine service the app sets: a configured
// host, or the one embedded in this process (or another local instance) on 127.0.0.1.
#include <cstdint>
#include <string>

namespace game {

struct RoomsEndpoint {
  std::string host;
  uint16_t port = 0;
};

}  // namespace game
