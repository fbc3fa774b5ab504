/*
 * Keeps one manager alive across scene loads and fills in missing profile values before they are
 * read. The first object to awake becomes `instance`; later ones are destroyed but still run
 * initializeValues, which leaves most existing keys alone.
 */
#include "game/shell/game_manager.h"

#include "engine/engine.h"
#include "game/shell/player_pref_tag.h"

namespace game {

GameManager* GameManager::instance = nullptr;

namespace {
void defaultInt(pc::ProfileStore& p, const std::string& key, int v) {
  if (!p.hasKey(key)) p.setInt(key, v);
}
}  // namespace

void GameManager::awake() {
  if (!instance)
    instance = this;
  else
    engine().destroy(gameObject());  // the survivor keeps all its fields
  gameObject()->dontDestroyOnLoad();
  initializeValues();
}

void GameManager::start() {
  if (instance == this) isMultiplayerGame = false;
}

void GameManager::onDestroy() {
  // A destroyed duplicate also comes through here and must not clear the survivor's pointer.
  if (instance == this) instance = nullptr;
}

void GameManager::initializeValues() {
  using T = PlayerPrefTag;
  pc::ProfileStore& p = engine().profile();
  defaultInt(p, T::totalCoins, 100);
  if (!p.hasKey(T::playerName)) p.setString(T::playerName, "Player Name");
  defaultInt(p, T::sound, 1);
  defaultInt(p, T::music, 1);
  defaultInt(p, T::adsCountFriends, 0);
  defaultInt(p, T::gamesWinCount, 0);
  // Read after the defaults are written, so a new profile gives 1 and both sounds start allowed.
  isMusicAllow = p.getInt(T::music) != 0;
  isSoundAllow = p.getInt(T::sound) != 0;
  for (int n = 0; n <= 9; ++n) defaultInt(p, prefKey(T::isPlayerLocked, n), 0);
  // Written on each run, not just when missing; 1 means owned here, so characters 1 to 9 start at
  // 0, not owned.
  p.setInt(prefKey(T::isPlayerLocked, 0), 1);  // the first character is always owned
  for (const char* k : {T::speedPowerup, T::gamesCount, T::revivalAdCount, T::rated, T::totalRoadsCount,
                        T::powerupsUsedCount, T::totalWinsCount, T::shieldPowerupUsedCount})
    defaultInt(p, k, 0);
  if (!p.hasKey(T::distanceTravelled)) p.setFloat(T::distanceTravelled, 0.0f);
  defaultInt(p, T::achievementCollectedCount, 1);
  defaultInt(p, T::gameSparkActivated, 0);
  for (int n = 0; n <= 29; ++n) defaultInt(p, prefKey(T::achievementNumberUnlocked, n), 0);
  for (int n = 0; n <= 29; ++n) defaultInt(p, prefKey(T::achievementNumberCollected, n), 0);
  // Goes to the survivor, not to `this`, so a duplicate's awake refreshes the name the game uses.
  if (instance) instance->playerName = p.getString(T::playerName);
  p.setInt(T::gameSparkActivated, 1);
}

}  // namespace game
