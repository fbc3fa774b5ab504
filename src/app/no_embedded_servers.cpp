// Linked when the build has no servers: the game then only uses configured ones.
#include "app/embedded_servers.h"

namespace app {

pc::Result<std::unique_ptr<EmbeddedServer>> startEmbeddedBackend(int, const std::string&) {
  return pc::makeError(pc::Errc::Unavailable, "this build has no embedded backend");
}

pc::Result<std::unique_ptr<EmbeddedServer>> startEmbeddedRooms(uint16_t, std::optional<uint16_t>) {
  return pc::makeError(pc::Errc::Unavailable, "this build has no embedded room service");
}

int localPortBindError(int, bool) { return 0; }

}  // namespace app
