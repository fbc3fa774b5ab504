/*
 * Drives one label with two named coroutines: a dots cycle that loops from start(), and a single
 * countdown that stops the cycle before writing its numbers and calls onGameStart at its end.
 */
#include "game/online/connecting.h"

namespace game {

Connecting::Connecting() {
  exposeField("connectingText", connectingText);
  registerMethod("startCountDownTimer", [this] { startCountDownTimer(); });
}

void Connecting::start() {
  index = -1;
  countDown = 3;
  // If the countdown was asked for before start() ran, the dots must not write over it.
  if (!countingDown_) connectingIEnumerator = startCoroutine("connectingRoutine", connectingRoutine());
}

void Connecting::write(const std::string& s) {
  if (connectingText) connectingText->text = s;
}

pc::Routine Connecting::connectingRoutine() {
  for (;;) {
    // Takes -1, 0 and 1 in turn; the reset after the third text begins the cycle again.
    const int taken = index++;
    if (taken == -1) {
      write(text1);
    } else if (taken == 0) {
      write(text2);
    } else if (taken == 1) {
      write(text3);
      index = -1;
    }
    co_await pc::waitForSeconds(kDotsSeconds);
  }
}

void Connecting::startCountDownTimer() {
  if (countingDown_) return;  // one countdown per race
  countingDown_ = true;
  stopCoroutine("connectingRoutine");
  startCoroutine("countDownRoutine", countDownRoutine());
}

// From 3 this shows four numbers, so onGameStart runs about 4 seconds after the start.
pc::Routine Connecting::countDownRoutine() {
  write(std::to_string(countDown));
  co_await pc::waitForSeconds(kCountSeconds);
  while (countDown > 0) {
    --countDown;
    write(std::to_string(countDown));
    co_await pc::waitForSeconds(kCountSeconds);
  }
  write("");
  if (onGameStart) onGameStart();
}

}  // namespace game
