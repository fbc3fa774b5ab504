#include "game/online/lobby_ui.h"

namespace game {

void LobbyScreen::onEnable() {
  for (pc::GameObject* o : covered)
    if (o && o->alive() && o->activeSelf()) {
      o->setActive(false);
      hidden_.push_back(o);
    }
}

void LobbyScreen::onDisable() {
  for (pc::GameObject* o : hidden_)
    if (o->alive()) o->setActive(true);
  hidden_.clear();
}

}  // namespace game
