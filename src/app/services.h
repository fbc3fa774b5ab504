#pragma once
// The services the game calls, chosen and installed by the app: the art and sound library,
// the profile folder, and the game backend (a configured one, or one embedded in this
// process on 127.0.0.1, or the one another local instance already runs).
#include <memory>
#include <string>

#include "engine/engine.h"

namespace app {

class EmbeddedBackend;

class Services {
 public:
  Services();
  ~Services();

  // Records where the profile lives so local providers can keep files beside it.
  void setProfileFolder(pc::Engine& engine, const std::string& dir);
  // Installs everything. Headless runs skip the sound synthesis and, unless a backend URL is
  // configured, the backend (the game then logs its offline messages).
  void install(pc::Engine& engine, bool headless);
  // Stops what install started; the engine must still be alive.
  void shutdown(pc::Engine& engine);

 private:
  bool startEmbeddedBackend(pc::Engine& engine, std::string& url);
  std::string profileDir_;
  std::unique_ptr<EmbeddedBackend> backend_;
};

}  // namespace app
