#pragma once
// The race scene's "CONNECTING." label while the chickens are set up, then the 3-2-1-0 start
// countdown that lets the race begin.
#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

class Connecting final : public pc::Behaviour {
 public:
  static constexpr float kDotsSeconds = 0.35f;  // between two steps of the dots cycle
  static constexpr float kCountSeconds = 1.f;   // each number of the countdown

  int index = -1;
  pc::Label* connectingText = nullptr;
  pc::RoutineHandle connectingIEnumerator;
  std::string text1 = "CONNECTING.";
  std::string text2 = "CONNECTING..";
  std::string text3 = "CONNECTING...";
  int countDown = 3;
  // Runs when the countdown has shown 0 for its second: the race scene sets
  // GamePlayMultiplayer.instance.isGameStart here.
  std::function<void()> onGameStart;

  Connecting();
  // Stops the dots and counts 3, 2, 1, 0, a second each; then clears the label and starts the race.
  void startCountDownTimer();
  // True from the start of the countdown (for probes and tests).
  bool countingDown() const { return countingDown_; }

  void start() override;
  std::string typeName() const override { return "Connecting"; }

 private:
  pc::Routine connectingRoutine();
  pc::Routine countDownRoutine();
  void write(const std::string& s);
  bool countingDown_ = false;
};

}  // namespace game
