/*
 * Gathers the key texts as compile-time constants, so code that reads a value and code that writes
 * it name the same entry. Numbered families of entries are built from a base constant with
 * prefKey().
 */
#pragma once
// Names of the stored profile keys.
#include <string>

namespace game {

// The text on the right identifies an entry, not the constant's name. Renaming a constant is
// harmless, while changing its text leaves values saved under the old text unread.
struct PlayerPrefTag {
  static constexpr const char* highScore = "highScore";
  static constexpr const char* score = "score";
  static constexpr const char* sound = "sound";
  // Spelled with a capital, unlike the constant, so retyping the key by hand instead of using the
  // constant is easy to get wrong.
  static constexpr const char* music = "Music";
  static constexpr const char* isTutorialShown = "isTutorialShown";
  static constexpr const char* totalCoins = "totalCoins";
  // Also capitalised, unlike the constant.
  static constexpr const char* playerName = "PlayerName";
  static constexpr const char* isPlayerLocked = "isPlayerLocked";
  static constexpr const char* currentPlayer = "currentPlayer";
  static constexpr const char* speedPowerup = "speedPowerup";
  static constexpr const char* shieldPowerup = "shieldPowerup";
  static constexpr const char* adCount = "adCount";
  static constexpr const char* rewardCount = "rewardCount";
  static constexpr const char* gamesWinCount = "gamesWinCount";
  static constexpr const char* adsCountFriends = "adsCountFriends";
  static constexpr const char* gamesCount = "gamesCount";
  static constexpr const char* rated = "rated";
  static constexpr const char* revivalAdCount = "revivalAdCount";
  static constexpr const char* achievementNumberUnlocked = "achievementNumberUnlocked";
  static constexpr const char* achievementNumberCollected = "achievementNumberCollected";
  static constexpr const char* totalRoadsCount = "totalRoadsCount";
  static constexpr const char* powerupsUsedCount = "powerupsUsedCount";
  // A separate entry from gamesWinCount; writing one does not update the other.
  static constexpr const char* totalWinsCount = "totalWinsCount";
  static constexpr const char* shieldPowerupUsedCount = "shieldPowerupUsedCount";
  static constexpr const char* distanceTravelled = "distanceTravelled";
  static constexpr const char* achievementCollectedCount = "achievementCollectedCount";
  static constexpr const char* gameSparkActivated = "gameSparkActivated";
};

// A composed key: the base name followed by a decimal index ("isPlayerLocked3").
inline std::string prefKey(const char* base, int index) { return std::string(base) + std::to_string(index); }

}  // namespace game
