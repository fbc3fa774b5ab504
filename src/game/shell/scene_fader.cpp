/*
 * Fades a full-screen image out when a scene starts and back in before the next scene loads.
 * update() drives the opening fade while sceneStarting is set; EndScene() clears that flag and
 * hands over to a coroutine. Without an image, scenes still load, just with no fade.
 */
#include "game/shell/scene_fader.h"

#include "engine/engine.h"

namespace game {

SceneFader* SceneFader::instance = nullptr;

void SceneFader::awake() {
  exposeField("FadeImg", FadeImg);
  // A fader left over from an unloaded scene does not count.
  if (!instance || !instance->alive() || instance->gameObject()->pendingDestroy())
    instance = this;
  else
    engine().destroy(gameObject());
  if (FadeImg) {
    auto& app = engine().app();
    FadeImg->transform().setLocalScale({static_cast<float>(app.screenWidth), static_cast<float>(app.screenHeight), 0});
  }
}

void SceneFader::onDestroy() {
  if (instance == this) instance = nullptr;
}

void SceneFader::update() {
  if (sceneStarting) StartScene();
}

void SceneFader::FadeToClear() {
  // Moves by a share of what remains: speed 1.5 and a 0.02 s frame cover 3% of it.
  FadeImg->color = pc::lerp(FadeImg->color, pc::Color::clear(), fadeSpeed * engine().time().deltaTime());
}

void SceneFader::FadeToBlack() {
  FadeImg->color = pc::lerp(FadeImg->color, pc::Color::black(), fadeSpeed * engine().time().deltaTime());
}

void SceneFader::StartScene() {
  if (!FadeImg) {
    sceneStarting = false;
    return;
  }
  FadeToClear();
  // Such a fade slows as it nears its end, so close enough counts as clear.
  if (FadeImg->color.a <= 0.05f) {
    FadeImg->color = pc::Color::clear();
    FadeImg->setEnabled(false);
    sceneStarting = false;
  }
}

void SceneFader::EndScene(int SceneNumber) {
  // Otherwise update() would keep pulling the colour back to clear.
  sceneStarting = false;
  startCoroutine("EndSceneRoutine", EndSceneRoutine(SceneNumber));
}

pc::Routine SceneFader::EndSceneRoutine(int SceneNumber) {
  if (!FadeImg) {
    engine().loadScene(SceneNumber);
    co_return;
  }
  FadeImg->setEnabled(true);
  for (;;) {
    FadeToBlack();
    if (FadeImg->color.a >= 0.95f) {
      engine().loadScene(SceneNumber);
      co_return;
    }
    co_await pc::nextFrame();
  }
}

}  // namespace game
