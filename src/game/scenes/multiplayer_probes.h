#pragma once
// Script probes of the online race: "mpEntries" (every entry in entry order: name, character,
// actor, distance, position, finished), "mpField" (names and characters only: what every
// client of a match must agree on), "mpResults" (the result rows), "mpBoot" (the bootstrap's
// state), "mpPlace", "mpStarted", "mpEnded" and "mpResultsShown".
#include <string>

#include "engine/engine.h"

namespace game {

void registerMultiplayerProbes(pc::Engine& engine);
// The probe texts, for tests.
std::string mpEntriesText();
std::string mpResultsText();
std::string mpFieldText();

}  // namespace game
