#pragma once
// The services the game calls (backend, room service, adverts, sound library...), chosen
// and installed by the app: real ones where configured, local or embedded ones otherwise.
#include <string>

#include "engine/engine.h"

namespace app {

// Records where the profile lives so local providers can keep files beside it.
void setProfileFolder(pc::Engine& engine, const std::string& dir);
void installServices(pc::Engine& engine, bool headless);
void shutdownServices(pc::Engine& engine);

}  // namespace app
