#pragma once
// Builders for the objects every scene or the whole run shares.
#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

// The game-wide singletons as a menu scene carries them (GameManager first, then
// SoundManager with its four sources). Each removes itself when a live one already exists,
// so every scene that can start a run may call this.
void buildGameWideObjects(pc::Engine& engine);

// A screen canvas with a full-screen fade image and its SceneFader, fading in from `from`.
// Returns the fader's image.
pc::Image* buildSceneFader(pc::Engine& engine, pc::Color from = pc::Color::black(), float fadeSpeed = 1.5f);

}  // namespace game
