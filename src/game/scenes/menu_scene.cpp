// The menu scene (scene 0).
#include "engine/components.h"
#include "scenes/scenes.h"
#include "scenes/shell_objects.h"

namespace game {

void buildMenuScene(pc::Engine& engine) {
  buildGameWideObjects(engine);
  auto* cam = engine.createObject("Main Camera");
  cam->setTag("MainCamera");
  cam->addComponent<pc::Camera>();
  buildSceneFader(engine);
}

}  // namespace game
