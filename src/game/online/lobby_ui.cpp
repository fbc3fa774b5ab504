#include "game/online/lobby_ui.h"

namespace game {

void LobbyScreen::onEnable() {
  for (pc::GameObject* o : covered)
    if (o && o->alive() && o->activeSelf()) {
      o->setActive(false);
      hidden_.emplace_back(o);
    }
}

void LobbyScreen::onDisable() {
  // A covered object may have gone first (the scene tearing down): its reference reads null.
  for (const pc::Ref<pc::GameObject>& ref : hidden_)
    if (pc::GameObject* o = ref.get(); o && !o->pendingDestroy()) o->setActive(true);
  hidden_.clear();
}

}  // namespace game
