#pragma once
// The services the game calls, chosen and installed by the app: the art and sound library,
// the profile folder, the room service and the game backend (configured ones, or ones
// embedded in this process on 127.0.0.1, or those another local instance already runs).
#include <memory>
#include <string>

#include "engine/engine.h"

namespace app {

class EmbeddedServer;

class Services {
 public:
  Services();
  ~Services();

  // Records where the profile lives so local providers can keep files beside it.
  void setProfileFolder(pc::Engine& engine, const std::string& dir);
  // Installs everything. Headless runs skip the sound synthesis and start no server of their
  // own: they use only configured ones (the game then logs its offline messages).
  void install(pc::Engine& engine, bool headless);
  // Stops what install started; the engine must still be alive.
  void shutdown(pc::Engine& engine);

 private:
  void startEmbeddedBackend(pc::Engine& engine, std::string& url);
  void startRooms(pc::Engine& engine, bool headless);
  std::string profileDir_;
  std::unique_ptr<EmbeddedServer> backend_, rooms_;
};

}  // namespace app
