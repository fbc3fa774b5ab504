// Linked when the build has no servers: the game then only uses configured ones.
#include "app/embedded_servers.h"

namespace app {

std::unique_ptr<EmbeddedServer> startEmbeddedBackend(int, const std::string&, std::string& error) {
  error = "this build has no embedded backend";
  return nullptr;
}

std::unique_ptr<EmbeddedServer> startEmbeddedRooms(uint16_t, std::string& error) {
  error = "this build has no embedded room service";
  return nullptr;
}

}  // namespace app
