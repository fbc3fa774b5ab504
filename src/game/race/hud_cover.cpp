/*
 * Hides the covered objects when its panel turns on and gives each its earlier shown or hidden
 * state when the panel turns off.
 */
#include "game/race/hud_cover.h"

namespace game {

void HudCover::onEnable() {
  hidden_.clear();
  for (pc::GameObject* g : covered) {
    if (!g) continue;
    hidden_.emplace_back(pc::Ref<pc::GameObject>(g), g->activeSelf());
    g->setActive(false);
  }
}

void HudCover::onDisable() {
  for (auto& [ref, wasShown] : hidden_)
    if (pc::GameObject* g = ref.get(); g && !g->pendingDestroy()) g->setActive(wasShown);
  hidden_.clear();
}

}  // namespace game
