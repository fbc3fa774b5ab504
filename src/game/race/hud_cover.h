#pragma once
// Put on a full-screen panel (the game-over and results screen): while the panel shows, the
// live parts of the heads-up display it covers are hidden, so nothing of them shows around
// or through the panel or takes its presses; they come back as they were when it hides.
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ref.h"

namespace game {

class HudCover final : public pc::Behaviour {
 public:
  std::vector<pc::GameObject*> covered;

  void onEnable() override;
  void onDisable() override;
  std::string typeName() const override { return "HudCover"; }

 private:
  std::vector<std::pair<pc::Ref<pc::GameObject>, bool>> hidden_;  // each covered object, and whether it showed
};

}  // namespace game
