#pragma once
// Fades every scene in from its start colour and, on request, out to black before loading
// another scene by number.
#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class SceneFader final : public pc::Behaviour {
 public:
  static SceneFader* instance;

  pc::Image* FadeImg = nullptr;
  float fadeSpeed = 1.5f;
  bool sceneStarting = true;

  // Fades out, then loads scene `SceneNumber`.
  void EndScene(int SceneNumber);
  void StartScene();
  void FadeToClear();
  void FadeToBlack();
  pc::Routine EndSceneRoutine(int SceneNumber);

  void awake() override;
  void update() override;
  void onDestroy() override;
  std::string typeName() const override { return "SceneFader"; }
};

}  // namespace game
