/*
 * Holds the menu's fixed content as three tables that are handed out by reference. The position of
 * an entry is its identity: the scene pairs character i with model i, and achievement row i stands
 * for achievement i. Reordering or inserting entries therefore changes what existing indices mean,
 * while appending leaves them alone.
 */
#include "game/scenes/menu_tuning.h"

namespace game::menu {

// The list is a function-local static, built on the first call and kept until the program ends, so
// callers may hold on to the reference.
const std::vector<CharacterSpec>& characters() {
  static const std::vector<CharacterSpec> list = {
      {"CLUCKY", "SPEED: STEADY", 0},        {"PECKY", "SPEED: STEADY", 500},
      {"NUGGET", "SPEED: BRISK", 1000},      {"HENRIETTA", "SPEED: BRISK", 1500},
      {"DRUMSTICK", "SPEED: QUICK", 2000},   {"EGGBERT", "SPEED: QUICK", 3000},
      {"FEATHERFOOT", "SPEED: SWIFT", 4000}, {"SIR SQUAWK", "SPEED: SWIFT", 5000},
      {"DASHER", "SPEED: BLAZING", 7500},    {"GOLDEN GOOSE", "SPEED: BLAZING", 10000},
  };
  return list;
}

namespace {
using Row = AchievementUI::achievementSlots;
// Makes a row that pays coins. The fourth field, false here, marks the kind of reward: coins("BUY
// A POWER-UP", 200) becomes {title, 200, false, false, 0, 0}.
Row coins(const char* title, int amount, bool progress = false) { return Row{title, amount, progress, false, 0, 0}; }
// Makes a row that pays power-ups, speed first and shield second: powerups("CROSS 500 ROADS IN
// ALL", 0, 2, true) becomes {title, 0, true, true, 0, 2}, that is, no coins and two shields.
Row powerups(const char* title, int speed, int shield, bool progress = false) {
  return Row{title, 0, progress, true, speed, shield};
}
}  // namespace

// The rows flagged with progress are those whose title describes an amount built up over time; the
// others name a single event or a feat within one race. The goals appear here just as words in the
// titles, so editing a number in a title does not move the goal itself.
const std::vector<AchievementUI::achievementSlots>& achievementRows() {
  static const std::vector<Row> rows = {
      coins("CROSS 10 ROADS IN ONE RACE", 100),
      coins("CROSS 25 ROADS IN ONE RACE", 250),
      powerups("CROSS 50 ROADS IN ONE RACE", 2, 0),
      powerups("CROSS 100 ROADS IN ONE RACE", 2, 2),
      coins("CROSS 100 ROADS IN ALL", 500, true),
      coins("CROSS 250 ROADS IN ALL", 1000, true),
      powerups("CROSS 500 ROADS IN ALL", 0, 2, true),
      coins("CROSS 1000 ROADS IN ALL", 3000, true),
      coins("WATCH A COINS VIDEO", 100),
      powerups("WATCH A POWER-UP VIDEO", 1, 0),
      coins("BUY A POWER-UP", 200),
      coins("USE 25 POWER-UPS", 500, true),
      powerups("USE 100 POWER-UPS", 2, 2, true),
      coins("USE 250 POWER-UPS", 3000, true),
      coins("JOIN A RANDOM ONLINE MATCH", 250),
      coins("WIN A RACE WITH FRIENDS", 500),
      powerups("WIN 10 RACES WITH FRIENDS", 0, 2, true),
      coins("WIN 100 RACES WITH FRIENDS", 5000, true),
      coins("RUN MORE THAN 1000 M IN A RACE", 250),
      powerups("RUN MORE THAN 10000 M IN A RACE", 2, 0),
      coins("RUN MORE THAN 100000 M IN A RACE", 2500),
      powerups("RUN MORE THAN 250000 M IN A RACE", 2, 2),
      coins("BLOW UP 5 CARS WITH A SHIELD", 250, true),
      powerups("BLOW UP 20 CARS WITH A SHIELD", 0, 1, true),
      coins("BLOW UP 50 CARS WITH A SHIELD", 2000, true),
      coins("SPRINT 100 M ON SPEED BOOSTS", 200, true),
      powerups("SPRINT 250 M ON SPEED BOOSTS", 1, 0, true),
      coins("SPRINT 1000 M ON SPEED BOOSTS", 1500, true),
  };
  return rows;
}

// Each entry is a question followed by its answer.
const std::vector<Jokes::jokes>& jokeList() {
  static const std::vector<Jokes::jokes> list = {
      {"Why did the chicken turn down the shield?", "It wanted to meet the traffic beak to bumper."},
      {"What does a chicken shout at the finish line?", "Cluck yeah, first place!"},
      {"Why do chickens make poor taxi drivers?", "They keep stopping to cross the road themselves."},
      {"How does a chicken pay for power-ups?", "Out of its nest egg."},
      {"Why was the chicken calm on a six-lane road?", "It had been egg-sposed to worse."},
      {"What do you call ninety chickens on a highway?", "Fowl play."},
      {"Why did the truck honk at the chicken?", "It wanted the champion's autograph."},
      {"Which chicken always ends up wearing the crown?", "The one that rules the roost."},
      {"Why did the chicken watch the whole advert?", "Free coins are nothing to cluck at."},
      {"What is a chicken's favourite part of a road?", "The green belt on the other side."},
      {"Why was the chicken standing still on the grass?", "Its heart was racing, even if its feet were not."},
      {"How do chickens keep score in a race?", "They count their chickens after they cross."},
  };
  return list;
}

}  // namespace game::menu
