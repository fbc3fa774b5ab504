// Linked when the build has no servers: the game then only uses a configured backend.
#include "app/embedded_backend.h"

namespace app {

std::unique_ptr<EmbeddedBackend> startEmbeddedBackend(int, const std::string&, std::string& error) {
  error = "this build has no embedded backend";
  return nullptr;
}

}  // namespace app
