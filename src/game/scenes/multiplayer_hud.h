#pragma once
// The online race's screens, built and wired to UIManager: the top bar, the live top four, the
// "CONNECTING." label with its countdown, the idle warnings, the crack, the death panel, the
// wait-for-the-others panel and the results with the home button. Laid out for portrait
// (1080 reference units wide) and landscape (1080 tall) alike.
#include "engine/engine.h"

namespace game {

class UIManager;

// Returns the object that holds the "CONNECTING." label (UIManager.playersConnectingObject).
pc::GameObject* buildMultiplayerHud(pc::Engine& engine, UIManager& ui);

}  // namespace game
