/*
 * Draws a fresh random index whenever the panel is enabled and uses it for both labels, so a
 * question stays with its own answer.
 */
#include "game/progression/jokes.h"

#include <cassert>

#include "engine/engine.h"

namespace game {

void Jokes::onEnable() {
  assert(!jokesList.empty() && "the joke list holds at least one joke");
  if (jokesList.empty()) return;
  index = engine().random().range(0, static_cast<int>(jokesList.size()) - 1);
  if (questionsText) questionsText->text = jokesList[static_cast<size_t>(index)].questions;
  if (answersText) answersText->text = jokesList[static_cast<size_t>(index)].answers;
}

}  // namespace game
