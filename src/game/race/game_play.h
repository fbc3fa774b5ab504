#pragma once
// The director of the offline race: the player's chicken, the AI field, the clocks, the
// ranking, the display, and the end of the race (game over, revive, results).
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

class CharacterAI;
class Player;

class GamePlay final : public pc::Behaviour {
 public:
  static GamePlay* instance;

  struct charactersSlots {
    std::string characterName;
    float distance = 0;
    int characterID = 0;
    pc::GameObject* characterObject = nullptr;
  };
  enum class GameMode { easy = 0, medium = 1, hard = 2, none = 3 };

  // The director's tuning; the scene builder sets it (game/scenes/race_tuning.h), with
  // aiRowSpacing and powerupClockSeconds.
  struct Tuning {
    int coinMin = 0, coinMax = 0;                       // a coin pickup pays a draw from this range
    int mediumRoad = 0, hardRoad = 0;                   // the road counts at which the difficulty rises
    float showDistanceDelay = 0, showDistanceRate = 0;  // the distance label's refresh
    float positionPollDelay = 0, positionPollRate = 0;  // the place label's refresh
    float aiHalfDepth = 0;                              // more than any AI chicken collider reaches along z
    float idleDeathPause = 0;                           // after an idle death, before the crack shows
    float crackDelay = 0;
    float carDeathPause = 0;  // after a car's hit, before the game-over screen
    float resultsRate = 0;    // between rows of the results list
    float winnerSeconds = 0;  // the winner banner's time on screen
    int resultRows = 0;       // rows of the results list
  };
  Tuning tuning;

  // ---- race state ----
  int coins = 0;
  int roadCrossed = 0;
  int positionNumber = 0;
  float playerDistance = 0;
  bool issGameOver = false;
  bool isGameEndCompletely = false;
  bool isPowerupAvailable = false;
  bool isStaticDeath = false;
  bool isUsingSpeedPowerup = false;
  bool isUsingShieldPowerup = false;
  bool isPlacedFirst = false;
  GameMode gameMode = GameMode::easy;
  int characterNumber = 0;
  int randomName = 0;
  pc::GameObject* tempAIObject = nullptr;
  charactersSlots tempCharacter;
  std::vector<charactersSlots> charactersList;
  std::vector<float> charactersDistances;

  // ---- scene values ----
  std::vector<pc::GameObject*> playersObject;
  std::vector<pc::Prefab> charactersAIObjects;
  pc::GameObject* rightAICharacterObject = nullptr;
  pc::GameObject* leftAICharacterObject = nullptr;
  pc::GameObject* charactersParentObject = nullptr;
  std::vector<pc::Color> colorList;
  std::vector<std::string> characterAINames;
  std::vector<std::string> playersImage;  // portrait sprites by character number
  pc::GameObject* cameraObject = nullptr;
  float aiRowSpacing = 0;
  int powerupClockSeconds = 0;

  // ---- display ----
  pc::Label* coinsText = nullptr;
  pc::Label* roadCrossedText = nullptr;
  pc::Label* positionText = nullptr;
  pc::Label* playerDistanceText_gameplay = nullptr;
  pc::Label* playerDistanceMultiplayerText_gameplay = nullptr;
  pc::Label* speedoPowerupText = nullptr;
  pc::Label* shieldPowerupText = nullptr;
  pc::GameObject* coinsObject = nullptr;
  pc::Label* coinsOnRoadText = nullptr;
  pc::GameObject* timerRedImage = nullptr;
  pc::GameObject* warningObjects = nullptr;
  pc::Image* powerupImage = nullptr;
  pc::Image* shieldImage = nullptr;
  pc::Prefab diedPlayerObject;
  pc::GameObject* diedPlayerListObject = nullptr;

  // ---- end of the race ----
  pc::Image* crackImage = nullptr;
  pc::GameObject* gameOverUIObject = nullptr;
  pc::GameObject* completeGameOverUIObject = nullptr;
  std::vector<pc::Label*> playerPositionsText;
  std::vector<pc::Image*> playerSelectedCharactersImage;
  std::vector<pc::Label*> playerNamesText;
  std::vector<pc::Label*> playerDistanceText;
  pc::GameObject* playerPostionStats_gameOver = nullptr;
  pc::Label* playerPositionText_gameOver = nullptr;
  pc::Image* playerImage_gameOver = nullptr;
  pc::Label* playerNameText_gameOver = nullptr;
  pc::Label* playerDistanceText_gameOver = nullptr;
  pc::GameObject* winnerObject = nullptr;
  pc::GameObject* cameaPositionBeforeUnparent = nullptr;

  // ---- race (GamePlay) ----
  void initializeValues();
  void spawnAICharacters();
  pc::Routine startPowerupCoroutine();
  void showDistance();
  void showPlayerPosition();
  void increamentRoad();
  void increamentCoins();
  void updateCharacterDistance(int tempCharacterID, float tempDistance);
  void showDiedPlayerName(const std::string& playerName);
  void onSpeedPowerupButton();
  void onShieldPowerupButton();
  void enableRedImage();
  void disableRedImage();
  void enableDardRedImage();
  void disableDarkRedImage();
  void startPowerupImage();
  void stopPowerupImage();
  void enableShieldImage();
  void disableShieldImage();
  void sortCharacters();
  void showPosition();

  // ---- end of the race (game_play_end.cpp) ----
  void onGameOver();
  pc::Routine gameOverRoutine();
  void enableCrack();
  void enableGameOverObject();
  void unParentCameraObject();
  void setCameraToPlayerAfterRevive();
  void tryToReviveAD();
  void resetPlayerAfterRevive();
  void showAllPlayerStatsAtGameOver();
  void showOtherPlayerStats();
  void playerPositionOnGameOver();
  void enableWinnerObject();
  void disableWinnerObject();
  void checkAchievement();

  // The chicken of the selected character, or null before the race starts.
  Player* selectedPlayer() const { return selectedPlayer_; }
  // The place the last ranking poll gave (1 = first).
  int place() const { return place_; }
  // AI chickens still alive.
  int aliveAI() const;
  // Whether a car's look-ahead rays at world z `z` (and z ± `reach`) can meet a live AI
  // chicken; false lets a car far from every live chicken skip its rays. Updated every step.
  bool liveAIWithin(float z, float reach) const {
    return liveAICount_ > 0 && z + reach >= liveAIMinZ_ && z - reach <= liveAIMaxZ_;
  }
  // A car (or a road) whose look-ahead has nothing within `reach` of its z (of any of its
  // lanes, from zLow to zHigh) sleeps through the steps (no fixedUpdate) until the field is
  // within `reach` of that span again: the director wakes it in its own step, when it has
  // worked out the field (a sleeper called before the director in a step looks at the field
  // of the step before, as it always does). Roads stay where they are laid, cars keep their z
  // on their way (they drive along x). `slot` is the sleeper's note of the director.
  void sleepUntilFieldNear(pc::Behaviour* sleeper, GamePlay*& slot, float zLow, float zHigh, float reach);
  void forgetSleeper(pc::Behaviour* sleeper, GamePlay*& slot);
  // The live AI chickens ordered by z (equal ones keep their earlier order), as they stand in
  // this physics step, for the cars' look-ahead. The director steps before any car (it is
  // attached with the scene, cars come later) and chickens only move between steps.
  struct LiveAI {
    float z;
    CharacterAI* ai;
    float x;
    float speed;         // walking speed
    bool wandering;      // backing off (a returning chicken walks on, as on a step)
    float resume;        // seconds until it walks on again (0 unless backing off or held)
    float walkX, walkZ;  // where it walks on from (where it stands unless backing off)
  };
  const std::vector<LiveAI>& liveAIByZ() const { return liveAIByZ_; }
  // The same field as columns, entry for entry, each with four more past the end (z
  // +infinity, speed 0), for a look at four chickens at a time from any of them.
  struct LiveAIColumns {
    std::vector<float> z, walkX, walkZ, speed, resume;
  };
  const LiveAIColumns& liveAIColumns() const { return liveAIColumns_; }
  // True once the final results have been written for this race.
  bool resultsShown() const { return resultsShown_; }
  // True while a revive video asked for during the current offer has not answered.
  bool reviveRequested() const { return reviveRequested_; }
  // Called by the game-over screen when its offer opens and when its gauge runs out.
  void reviveOfferOpened() { reviveRequested_ = false; }
  void reviveOfferExpired();

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onDestroy() override;
  std::string typeName() const override { return "GamePlay"; }

 private:
  std::vector<class CharacterAI*> aiOf_;  // by spawn index
  int liveAICount_ = 0;
  float liveAIMinZ_ = 0, liveAIMaxZ_ = 0;
  std::vector<LiveAI> liveAIByZ_;  // kept from step to step: nearly sorted already
  LiveAIColumns liveAIColumns_;
  struct Sleeper {
    pc::Behaviour* b;
    GamePlay** slot;
    float zLow, zHigh, reach;
  };
  std::vector<Sleeper> sleepers_;  // by zLow
  float maxSleeperReach_ = 0, maxSleeperSpan_ = 0;
  void wakeSleepers(bool all);
  bool fieldSorted_ = false;  // liveAIByZ_ has been filled from the spawned field
  bool fieldCollidersOff_ = false;
  void fillResultRows();
  int aiRecordCount() const;
  Player* selectedPlayer_ = nullptr;
  std::vector<int> slotOfId_;                                  // index in charactersList of each AI chicken's record
  std::unordered_map<const pc::GameObject*, int> idOfObject_;  // spawn index of each AI chicken
  int place_ = 0;
  bool resultsShown_ = false;
  bool reviveRequested_ = false;
  bool reviveVideoShown_ = false;
};

}  // namespace game
