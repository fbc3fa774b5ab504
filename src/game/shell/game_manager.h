#pragma once
// The game-wide state that survives scene loads, and the profile defaults written at start-up.
#include <string>

#include "engine/object.h"

namespace game {

class GameManager final : public pc::Behaviour {
 public:
  static GameManager* instance;

  bool isSoundAllow = false;
  bool isMusicAllow = false;
  int totalPlayers = 0;
  bool isMultiplayerGame = false;
  int botsInMultiplayer = 0;
  int botsOnlineModeCount = 0;
  int nameSeedOnlineMode = 0;
  bool isOnlineMode = false;
  bool isCoinReward = false;
  bool isTryingToRevive = false;
  bool isSpeedReward = false;
  bool isShieldReward = false;
  std::string playerName;
  int playerScore = 0;
  int playerRank = 0;

  // Writes the start-up defaults of the profile, in their fixed order.
  void initializeValues();

  void awake() override;
  void start() override;
  void onDestroy() override;
  std::string typeName() const override { return "GameManager"; }
};

}  // namespace game
