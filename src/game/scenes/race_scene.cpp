// The offline race scene (scene 1).
#include "engine/components.h"
#include "scenes/scenes.h"
#include "scenes/shell_objects.h"

namespace game {

void buildRaceScene(pc::Engine& engine) {
  auto* cam = engine.createObject("Main Camera");
  cam->setTag("MainCamera");
  cam->addComponent<pc::Camera>();
  buildSceneFader(engine);
}

}  // namespace game
