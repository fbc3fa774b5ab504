#pragma once
// The game-over screen: roads and position, the revive offer's draining gauge, and the buttons
// back to the menu or into a new race.
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

class GameOverUI final : public pc::Behaviour {
 public:
  // The screen's pacing and where it leads; the scene builder sets it (game/scenes/race_tuning.h).
  struct Tuning {
    float completeDelay = 0;                      // the results follow a declined revive after this
    float showAdDelay = 0, changeSceneDelay = 0;  // a home or restart press: advert, then scene
    int menuScene = 0, raceScene = 0;
  };
  Tuning tuning;

  pc::Animator* anim = nullptr;
  pc::Label* roadsCrossed = nullptr;
  pc::Label* positionText = nullptr;
  pc::Image* videoImage = nullptr;
  pc::GameObject* sponserPanelObject = nullptr;
  // Fill drained per drawn frame (250 frames from full).
  float gaugeStep = 0;

  pc::Routine videoCoroutine();
  void showCompleteGameOver();
  void onHomeButton();
  void sponserPanel();
  void showAd();
  void changeScene();
  void onContinueButton();

  void awake() override;
  void onEnable() override;
  std::string typeName() const override { return "GameOverUI"; }
};

}  // namespace game
