#pragma once
// The menu scene's configuration: the character row, the achievement rows and the jokes.
#include <string>
#include <vector>

#include "game/progression/achievement_ui.h"
#include "game/progression/jokes.h"

namespace game::menu {

// What the name field and the top bar's name box show before a name is chosen.
inline constexpr const char* kNamePlaceholder = "Type a name";

struct CharacterSpec {
  std::string name;
  std::string speed;
  int price;  // coins; character 0 is owned from the start
};

const std::vector<CharacterSpec>& characters();
// One record per achievement row, in row order (row i shows achievement i).
const std::vector<AchievementUI::achievementSlots>& achievementRows();
const std::vector<Jokes::jokes>& jokeList();

}  // namespace game::menu
