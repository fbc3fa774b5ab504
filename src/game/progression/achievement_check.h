#pragma once
// The achievement unlock checks: at the end of an offline race, at a multiplayer result and
// when the shield destroys a car, plus the progress texts the achievements pop-up shows.
// Each banded family unlocks only the one index whose band holds the value at the check.
#include <optional>
#include <string>

#include "engine/profile_store.h"

namespace game {

constexpr int kAchievementCount = 28;      // indices with an unlock condition
constexpr int kAchievementFlagCount = 30;  // indices with stored flags

// Writes 1 to "achievementNumberUnlocked"+n (writing it again is harmless).
void unlockAchievement(pc::ProfileStore& p, int n);
bool isAchievementUnlocked(const pc::ProfileStore& p, int n);
bool isAchievementCollected(const pc::ProfileStore& p, int n);

// The race-end check (GamePlay.checkAchievement): `roadCrossed` and `playerDistance` are the
// ended race's values; the stored totals are read once.
void checkRaceEndAchievements(pc::ProfileStore& p, int roadCrossed, float playerDistance);

// The multiplayer result check (UIManager.checkAchievement): only private rooms among friends
// count (`isMultiplayerGame` true and `isOnlineMode` false); `tempPosition` 1 is a win.
void checkMultiplayerResultAchievements(pc::ProfileStore& p, bool isMultiplayerGame, bool isOnlineMode,
                                        int tempPosition);

// The shield check: one more car destroyed by the shield.
void checkShieldKillAchievements(pc::ProfileStore& p);

// The progress text of achievement n, when it has one.
std::optional<std::string> achievementProgressText(const pc::ProfileStore& p, int n);

}  // namespace game
