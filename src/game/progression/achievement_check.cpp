/*
 * Turns counters in the profile into achievement flags, and back into progress text. The three
 * check functions compare race values or stored totals with fixed thresholds and write through
 * unlockAchievement(), which only ever sets a flag. The multiplayer and shield checks also raise
 * their own counter before comparing, so each must be called once per event. The race-end check
 * changes no counter and works with the totals as it finds them.
 */
#include "game/progression/achievement_check.h"

#include <cmath>

#include "game/shell/player_pref_tag.h"

namespace game {

using T = PlayerPrefTag;

void unlockAchievement(pc::ProfileStore& p, int n) { p.setInt(prefKey(T::achievementNumberUnlocked, n), 1); }

// Unlocked means exactly 1, while the collected flag below accepts any non-zero value.
bool isAchievementUnlocked(const pc::ProfileStore& p, int n) {
  return p.getInt(prefKey(T::achievementNumberUnlocked, n)) == 1;
}

bool isAchievementCollected(const pc::ProfileStore& p, int n) {
  return p.getInt(prefKey(T::achievementNumberCollected, n)) != 0;
}

void checkRaceEndAchievements(pc::ProfileStore& p, int roadCrossed, float playerDistance) {
  // These totals include the race that just ended only if the caller stored its share before this
  // call.
  const int totalRoads = p.getInt(T::totalRoadsCount);
  const int powerupsUsed = p.getInt(T::powerupsUsedCount);
  const float distanceTravelled = p.getFloat(T::distanceTravelled);

  // Tested from the highest threshold down, so one branch runs at most: 60 roads unlock 2 but not
  // 1 or 0. Lower indices stay locked unless an earlier race ended in their band.
  if (roadCrossed >= 100)
    unlockAchievement(p, 3);
  else if (roadCrossed >= 50)
    unlockAchievement(p, 2);
  else if (roadCrossed >= 25)
    unlockAchievement(p, 1);
  else if (roadCrossed >= 10)
    unlockAchievement(p, 0);

  if (totalRoads >= 1000)
    unlockAchievement(p, 7);
  else if (totalRoads >= 500)
    unlockAchievement(p, 6);
  else if (totalRoads >= 250)
    unlockAchievement(p, 5);
  else if (totalRoads >= 100)
    unlockAchievement(p, 4);

  if (powerupsUsed >= 250)
    unlockAchievement(p, 13);
  else if (powerupsUsed >= 100)
    unlockAchievement(p, 12);
  else if (powerupsUsed >= 25)
    unlockAchievement(p, 11);

  // Strict on both sides: the exact band edges unlock nothing.
  if (playerDistance > 250000)
    unlockAchievement(p, 21);
  else if (playerDistance > 100000 && playerDistance < 250000)
    unlockAchievement(p, 20);
  else if (playerDistance > 10000 && playerDistance < 100000)
    unlockAchievement(p, 19);
  else if (playerDistance > 1000 && playerDistance < 10000)
    unlockAchievement(p, 18);

  if (distanceTravelled >= 1000)
    unlockAchievement(p, 27);
  else if (distanceTravelled >= 250)
    unlockAchievement(p, 26);
  else if (distanceTravelled >= 100)
    unlockAchievement(p, 25);
}

void checkMultiplayerResultAchievements(pc::ProfileStore& p, bool isMultiplayerGame, bool isOnlineMode,
                                        int tempPosition) {
  // Leaves before the win is counted, so results of other modes never raise totalWinsCount here.
  if (!isMultiplayerGame || isOnlineMode) return;
  if (tempPosition == 1) {
    unlockAchievement(p, 15);
    p.setInt(T::totalWinsCount, p.getInt(T::totalWinsCount) + 1);
  }
  // Read after the increment, so the tenth win counts itself: 9 stored becomes 10 and unlocks 16.
  // Equality is enough because this function adds one win at a time.
  const int wins = p.getInt(T::totalWinsCount);
  if (wins == 10) unlockAchievement(p, 16);
  if (wins == 100) unlockAchievement(p, 17);
}

void checkShieldKillAchievements(pc::ProfileStore& p) {
  // Stored first and read back below, so the fifth kill takes 4 to 5 and unlocks 22 at once. Steps
  // of one cannot jump over a threshold.
  p.setInt(T::shieldPowerupUsedCount, p.getInt(T::shieldPowerupUsedCount) + 1);
  if (p.getInt(T::shieldPowerupUsedCount) == 5) unlockAchievement(p, 22);
  if (p.getInt(T::shieldPowerupUsedCount) == 20) unlockAchievement(p, 23);
  if (p.getInt(T::shieldPowerupUsedCount) == 50) unlockAchievement(p, 24);
}

// The index picks the counter and the target behind the slash, so 40 stored roads read "Roads
// Crossed: 40/100" for index 4. The targets repeat the limits in checkRaceEndAchievements() and
// must change together with them.
std::optional<std::string> achievementProgressText(const pc::ProfileStore& p, int n) {
  auto roads = [&](const char* of) { return "Roads Crossed: " + std::to_string(p.getInt(T::totalRoadsCount)) + of; };
  auto powerups = [&](const char* of) {
    return "Powerups Used: " + std::to_string(p.getInt(T::powerupsUsedCount)) + of;
  };
  switch (n) {
    case 4: return roads("/100");
    case 5: return roads("/250");
    case 6: return roads("/500");
    case 7: return roads("/1000");
    case 11: return powerups("/25");
    case 12: return powerups("/100");
    case 13: return powerups("/250");
    case 16:
    case 17: return "Wins Count: " + std::to_string(p.getInt(T::gamesWinCount));
    case 22:
    case 23:
    case 24: return "Cars Blow: " + std::to_string(p.getInt(T::shieldPowerupUsedCount));
    case 25:
    case 26:
    case 27: {
      // The whole-number part of the stored distance.
      const double whole = std::trunc(static_cast<double>(p.getFloat(T::distanceTravelled)));
      return "Distance Travelled: " + std::to_string(static_cast<long long>(whole)) + "m";
    }
    // No text for this index; the caller then leaves the label as it is.
    default: return std::nullopt;
  }
}

}  // namespace game
