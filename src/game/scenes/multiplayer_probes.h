#pragma once
// Script probes of the online race: "mpEntries" (every entry in entry order: name, character,
// actor, distance, position, finished), "mpResults" (the result rows), "mpBoot" (the
// bootstrap's state), "mpPlace" and "mpStarted".
#include <string>

#include "engine/engine.h"

namespace game {

void registerMultiplayerProbes(pc::Engine& engine);
// The probe texts, for tests.
std::string mpEntriesText();
std::string mpResultsText();

}  // namespace game
