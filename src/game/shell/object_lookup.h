#pragma once
// Finds scene objects the way scripts name them: "roadCrossedText" (an object's name) or
// "GameOverUI.positionText" (the object a component's field points at).
#include <string>

#include "engine/engine.h"

namespace game {

// Active objects are preferred; with activeOnly, inactive ones are never returned.
pc::GameObject* findObject(pc::Engine& engine, const std::string& name, bool activeOnly);

}  // namespace game
