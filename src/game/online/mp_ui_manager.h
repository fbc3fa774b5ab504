#pragma once
// The online race's screens: the live top four, the coins and roads counters, the idle
// warnings, the crack, the death panel and the wait-for-the-others panel, the results with the
// master's four rows (and the local player's own row below them when it is not among them),
// the home button, and the "CONNECTING." holder that runs the start countdown.
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

class UIManager final : public pc::Behaviour {
 public:
  static UIManager* instance;

  std::vector<pc::GameObject*> playersDistanceObjects;  // 4 rows of the live top four
  std::vector<pc::Label*> inGamePlayerName;
  std::vector<pc::Label*> inGamePlayerDistance;
  pc::GameObject* playersPositionPanelObject = nullptr;
  pc::Label* coinsText = nullptr;
  pc::Label* roadCrossedText = nullptr;
  pc::GameObject* timerRedImage = nullptr;
  pc::GameObject* warningObjects = nullptr;
  pc::GameObject* crackImage = nullptr;
  pc::GameObject* waitForOtherGameOverObject = nullptr;
  pc::GameObject* gameOverPanelObject = nullptr;  // the death panel
  pc::Label* gameOverPositionText = nullptr;
  pc::Label* gameOverRoadsCrossedText = nullptr;
  int tempPlayerNumberDied = 0;
  pc::GameObject* gameOverUIObject = nullptr;
  std::vector<pc::GameObject*> playerStatsObjects;
  std::vector<pc::Label*> playerPositionsText;
  std::vector<pc::Image*> playerSelectedCharactersImage;
  std::vector<pc::Label*> playerNamesText;
  std::vector<pc::Label*> playerDistanceText;
  std::vector<std::string> playersImage;
  pc::GameObject* playerPostionStats_gameOver = nullptr;
  pc::Label* playerPositionText_gameOver = nullptr;
  pc::Image* playerImage_gameOver = nullptr;
  pc::Label* playerNameText_gameOver = nullptr;
  pc::Label* playerDistanceText_gameOver = nullptr;
  pc::GameObject* playersConnectingObject = nullptr;

  void showRoadIncreament();
  void showCoinsIncreament();
  void showPlayerPositions();
  void showPlayerGameOver(int playerNumber);
  void enableRedImage();
  void disableRedImage();
  void enableDardRedImage();
  void disableDarkRedImage();
  void startCountDownTimer();
  void showCompleteGameOver();
  void onHomeButton();
  // Shows result row r again (a master's row that came after the results were up).
  void showResultRow(int r);

  // "12.34  m": a distance as the race shows it.
  static std::string distanceText(float d);

  void awake() override;
  void start() override;
  void onDestroy() override;
  std::string typeName() const override { return "UIManager"; }

 private:
  void enableCrack();
  void enablePlayerGameOverObject();
  void sendPlayerDeathInfo();
  void showPlayerStats();
  void setPlayerPositionStats();
  void playerPositionOnGameOver(int position, int playerID);
  void checkAchievement(int tempPosition);
};

// Writes "plyer lefft" when another player leaves the room.
class GameLeft final : public pc::Behaviour {
 public:
  void onPlayerLeftRoom() { engine().log().info("GameLeft", "plyer lefft"); }
  std::string typeName() const override { return "GameLeft"; }
};

}  // namespace game
