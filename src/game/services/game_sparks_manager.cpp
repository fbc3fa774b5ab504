/*
 * Keeps one manager alive across scenes and authenticates the device each time the backend reports
 * its state. A duplicate destroys itself but stays subscribed, and its answers go to the survivor.
 */
#include "game/services/game_sparks_manager.h"

#include "engine/engine.h"
#include "game/services/unavailable_backend.h"

namespace game {

GameSparksManager* GameSparksManager::instance = nullptr;

void GameSparksManager::awake() {
  if (!instance) {
    instance = this;
    gameObject()->dontDestroyOnLoad();
  } else {
    engine().destroy(gameObject());
  }
  // Either way the availability handler is subscribed (a duplicate's answer still arrives).
  pc::Ref<GameSparksManager> self(this);
  backendService(engine()).onAvailable([self](bool available) {
    if (auto* me = self.get())
      me->OnAvailable(available);
    else if (instance)
      instance->OnAvailable(available);
  });
}

void GameSparksManager::onDestroy() {
  if (instance == this) instance = nullptr;
}

// The reported state is ignored, so authentication is tried either way. The callback captures the
// engine and not this object, so it does not depend on the manager's lifetime.
void GameSparksManager::OnAvailable(bool) {
  pc::Engine* e = &engine();
  backendService(engine()).authenticateDevice([e](const BackendAuthAnswer& a) {
    if (a.hasErrors)
      e->log().info("GameSparks", "Error Authenticating Device...");
    else
      e->log().info("GameSparks", "Device Authenticated...");
  });
}

}  // namespace game
