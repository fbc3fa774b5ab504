#pragma once
// Signs the device in to the game backend as soon as the service says whether it is there.
#include "engine/object.h"

namespace game {

class GameSparksManager final : public pc::Behaviour {
 public:
  static GameSparksManager* instance;

  void OnAvailable(bool available);

  void awake() override;
  void onDestroy() override;
  std::string typeName() const override { return "GameSparksManager"; }
};

}  // namespace game
