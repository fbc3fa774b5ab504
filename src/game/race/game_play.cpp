/*
 * Runs one race: it readies the player and the AI field, keeps the distance records that places
 * come from, and updates labels, coins and power-ups. start calls initializeValues, which spawns
 * the field and sets repeating calls going for distance and place. Each fixedUpdate refreshes the
 * living AI in order of z, the band they occupy and a copy of their values in columns, and wakes
 * sleepers that the band has come near. Records are reached by id through slotOfId_, so any
 * reordering of charactersList must update that table too.
 */
#include "game/race/game_play.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "engine/physics.h"
#include "game/race/car_ai.h"
#include "game/race/character_ai.h"
#include "game/race/player.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/sound_manager.h"

namespace game {

GamePlay* GamePlay::instance = nullptr;

namespace {
void setText(pc::Label* l, const std::string& s) {
  if (l) l->text = s;
}
void show(pc::GameObject* g, bool on) {
  if (g) g->setActive(on);
}
// Gives 0 without a GameManager; spawnAICharacters then gets a count of -1 and its loop doesn't
// run.
int totalPlayers() { return GameManager::instance ? GameManager::instance->totalPlayers : 0; }
}  // namespace

// Keeps one director at a time: a second one destroys itself and returns before registering
// anything, while a stored instance that is no longer alive is replaced.
void GamePlay::awake() {
  if (instance && instance != this && instance->alive()) {
    engine().destroy(gameObject());
    return;
  }
  instance = this;
  registerMethod("showDistance", [this] { showDistance(); });
  registerMethod("showPlayerPosition", [this] { showPlayerPosition(); });
  registerMethod("enableCrack", [this] { enableCrack(); });
  registerMethod("enableGameOverObject", [this] { enableGameOverObject(); });
  registerMethod("showOtherPlayerStats", [this] { showOtherPlayerStats(); });
  registerMethod("disableWinnerObject", [this] { disableWinnerObject(); });
  exposeField("coinsText", coinsText);
  exposeField("roadCrossedText", roadCrossedText);
  exposeField("positionText", positionText);
  exposeField("playerDistanceText_gameplay", playerDistanceText_gameplay);
  exposeField("playerDistanceMultiplayerText_gameplay", playerDistanceMultiplayerText_gameplay);
  exposeField("speedoPowerupText", speedoPowerupText);
  exposeField("shieldPowerupText", shieldPowerupText);
  exposeField("coinsObject", coinsObject);
  exposeField("coinsOnRoadText", coinsOnRoadText);
  exposeField("timerRedImage", timerRedImage);
  exposeField("warningObjects", warningObjects);
  exposeField("powerupImage", powerupImage);
  exposeField("shieldImage", shieldImage);
  exposeField("diedPlayerListObject", diedPlayerListObject);
  exposeField("crackImage", crackImage);
  exposeField("gameOverUIObject", gameOverUIObject);
  exposeField("completeGameOverUIObject", completeGameOverUIObject);
  exposeField("playerPostionStats_gameOver", playerPostionStats_gameOver);
  exposeField("playerPositionText_gameOver", playerPositionText_gameOver);
  exposeField("playerImage_gameOver", playerImage_gameOver);
  exposeField("playerNameText_gameOver", playerNameText_gameOver);
  exposeField("playerDistanceText_gameOver", playerDistanceText_gameOver);
  exposeField("winnerObject", winnerObject);
  exposeField("cameraObject", cameraObject);
  exposeField("cameaPositionBeforeUnparent", cameaPositionBeforeUnparent);
  exposeField("rightAICharacterObject", rightAICharacterObject);
  exposeField("leftAICharacterObject", leftAICharacterObject);
  exposeField("charactersParentObject", charactersParentObject);
}

void GamePlay::onDestroy() {
  // The check matters for a duplicate that awake destroyed: its end must not clear the pointer to
  // the director still running.
  if (instance == this) instance = nullptr;
  wakeSleepers(true);  // a car outliving the director looks on its own again
}

// Stops a behaviour's fixed updates until the live field comes within reach of its span from zLow
// to zHigh. A slot that is already set means it is asleep, and the call does nothing. The slot's
// address is kept in the list, so the caller's pointer must stay where it is until waking or
// forgetSleeper sets it to null.
void GamePlay::sleepUntilFieldNear(pc::Behaviour* sleeper, GamePlay*& slot, float zLow, float zHigh, float reach) {
  if (slot) return;
  slot = this;
  sleeper->setFixedUpdateAsleep(true);
  // These maxima are not lowered when a sleeper leaves. That can make the search in wakeSleepers
  // wider than needed, but can't make it miss a sleeper.
  maxSleeperReach_ = std::max(maxSleeperReach_, reach);
  maxSleeperSpan_ = std::max(maxSleeperSpan_, zHigh - zLow);
  // Inserting at the upper bound keeps the list ordered by zLow, which the binary searches in
  // wakeSleepers depend on.
  auto at =
      std::upper_bound(sleepers_.begin(), sleepers_.end(), zLow, [](float v, const Sleeper& s) { return v < s.zLow; });
  sleepers_.insert(at, {sleeper, &slot, zLow, zHigh, reach});
}

// Wakes one sleeper and drops it from the list without waiting for the field. If its slot is null
// or names another director, nothing happens.
void GamePlay::forgetSleeper(pc::Behaviour* sleeper, GamePlay*& slot) {
  if (slot != this) return;
  slot = nullptr;
  sleeper->setFixedUpdateAsleep(false);
  auto it = std::find_if(sleepers_.begin(), sleepers_.end(), [sleeper](const Sleeper& s) { return s.b == sleeper; });
  if (it != sleepers_.end()) sleepers_.erase(it);
}

// The sleepers are kept by where their span begins: only those within the longest reach (and
// span) of the field's band can be near it, and each of them is asked as liveAIWithin asks
// (for a single z the same sums).
void GamePlay::wakeSleepers(bool all) {
  auto from = sleepers_.begin(), to = sleepers_.end();
  if (!all) {
    // With no AI alive, fixedUpdate leaves a band around zero that marks no real place, so nothing
    // may be woken by it.
    if (liveAICount_ <= 0) return;
    // The list is ordered by where spans begin, so the longest span widens only the low side: a
    // span may start far below the band and still reach it. With a band of 10 to 20, reach 5 and
    // span 4, the window is 0 to 26.
    const float lo = liveAIMinZ_ - maxSleeperReach_ - maxSleeperSpan_ - 1.f, hi = liveAIMaxZ_ + maxSleeperReach_ + 1.f;
    from =
        std::lower_bound(sleepers_.begin(), sleepers_.end(), lo, [](const Sleeper& s, float v) { return s.zLow < v; });
    to = std::upper_bound(from, sleepers_.end(), hi, [](float v, const Sleeper& s) { return v < s.zLow; });
  }
  // Sleepers that stay are moved down over the woken ones, which keeps their order, and the
  // leftover tail is erased after the loop.
  auto out = from;
  for (auto it = from; it != to; ++it) {
    // For a band of 10 to 20, a span of 2 to 4 with reach 5 gets to 9 and sleeps on; with reach 6
    // it touches 10 and wakes. Clearing the slot lets the behaviour go to sleep again later.
    if (all || (it->zHigh + it->reach >= liveAIMinZ_ && it->zLow - it->reach <= liveAIMaxZ_)) {
      *it->slot = nullptr;
      it->b->setFixedUpdateAsleep(false);
    } else {
      *out++ = *it;
    }
  }
  sleepers_.erase(out, to);
}

void GamePlay::start() { initializeValues(); }

// Resets the race state, turns on the chosen player and hands it the camera, then spawns the
// field. characterNumber has to be 0 before spawning, because ids are used as indexes into
// slotOfId_.
void GamePlay::initializeValues() {
  auto& prof = engine().profile();
  isUsingSpeedPowerup = false;
  isPlacedFirst = false;
  setText(speedoPowerupText, std::to_string(prof.getInt(PlayerPrefTag::speedPowerup)));
  setText(shieldPowerupText, std::to_string(prof.getInt(PlayerPrefTag::shieldPowerup)));
  coins = prof.getInt(PlayerPrefTag::totalCoins);
  setText(coinsText, std::to_string(coins));
  roadCrossed = 0;
  issGameOver = isGameEndCompletely = isPowerupAvailable = isStaticDeath = false;
  characterNumber = 0;
  // The player starts in last place, which is also what showPlayerPosition works out when nobody
  // is behind.
  place_ = totalPlayers();
  setText(positionText, "PLACE: " + std::to_string(totalPlayers()));
  setText(roadCrossedText, "0");
  gameMode = GameMode::easy;

  int current = prof.getInt(PlayerPrefTag::currentPlayer);
  // A stored character outside the roster races with the first one rather than with none.
  if (current < 0 || current >= static_cast<int>(playersObject.size())) current = 0;
  if (!playersObject.empty()) {
    pc::GameObject* chicken = playersObject[static_cast<size_t>(current)];
    chicken->setActive(true);
    selectedPlayer_ = chicken->getComponent<Player>();
    if (cameraObject) {
      cameraObject->transform().setParent(&chicken->transform(), true);
      if (auto* a = cameraObject->getComponent<pc::Animator>()) a->setEnabled(true);
    }
  }
  spawnAICharacters();
  startCoroutine("startPowerupCoroutine", startPowerupCoroutine());
  invokeRepeating("showDistance", tuning.showDistanceDelay, tuning.showDistanceRate);
}

// Creates one AI fewer than totalPlayers, as the player takes the remaining place, and gives each
// a record, an id and a start position.
void GamePlay::spawnAICharacters() {
  int count = totalPlayers() - 1;
  auto& rnd = engine().random();
  // The extra room is for the player's own record, which joins the list when the results are
  // shown.
  charactersList.reserve(static_cast<size_t>(count > 0 ? count + 1 : 1));
  slotOfId_.clear();
  idOfObject_.clear();
  aiOf_.clear();
  liveAIByZ_.clear();
  fieldSorted_ = false;
  for (int i = 0; i < count; ++i) {
    randomName = rnd.range(0, static_cast<int>(characterAINames.size()) - 1);
    int model = rnd.range(0, static_cast<int>(charactersAIObjects.size()) - 1);
    tempAIObject = engine().instantiate(charactersAIObjects[static_cast<size_t>(model)], transform().position(), {},
                                        charactersParentObject ? &charactersParentObject->transform() : nullptr);
    if (!tempAIObject) continue;
    // The first half lines up from the right anchor toward lower x, the rest from the left anchor
    // toward higher x. With a count of 9, indexes 0 to 3 go right and 4 to 8 left. The anchor
    // moves on after each placement, so it marks the next free spot.
    pc::GameObject* anchor = i < count / 2 ? rightAICharacterObject : leftAICharacterObject;
    float step = i < count / 2 ? -aiRowSpacing : aiRowSpacing;
    if (anchor) {
      tempAIObject->transform().setPosition(anchor->transform().position());
      anchor->transform().setPosition(anchor->transform().position() + pc::Vec3{step, 0, 0});
    }
    tempAIObject->transform().setRotation(pc::Quat::euler(0, 180, 0));
    auto* ai = tempAIObject->getComponent<CharacterAI>();
    if (ai) {
      ai->characterAIID = characterNumber;
      if (pc::Label* l = ai->nameLabel()) {
        l->color = colorList[static_cast<size_t>(rnd.range(0, static_cast<int>(colorList.size()) - 1))];
        l->text = characterAINames[static_cast<size_t>(randomName)];
      }
    }
    tempCharacter = charactersSlots{characterAINames[static_cast<size_t>(randomName)], 0.f,
                                    rnd.range(0, static_cast<int>(playersImage.size()) - 1), tempAIObject};
    charactersList.push_back(tempCharacter);
    // Stored even when null, so that aiOf_ stays in step with the ids; loops over it have to check
    // each entry.
    aiOf_.push_back(ai);
    // Maps the id to the record's index. A failed instantiate skips the id as well as the record,
    // so ids have no gaps.
    slotOfId_.push_back(static_cast<int>(charactersList.size()) - 1);
    idOfObject_[tempAIObject] = characterNumber;
    ++characterNumber;
  }
  invokeRepeating("showPlayerPosition", tuning.positionPollDelay, tuning.positionPollRate);
}

// Makes a power-up available at a fixed interval until the game has ended completely. The first
// count comes without a wait: with powerupClockSeconds at 10, the flag is set after about 9, 19
// and 29 seconds. A flag that is still set just stays set, so unused turns don't add up.
pc::Routine GamePlay::startPowerupCoroutine() {
  int counter = 0;
  while (!isGameEndCompletely) {
    ++counter;
    if (counter == powerupClockSeconds) {
      isPowerupAvailable = true;
      counter = 0;
    }
    co_await pc::waitForSeconds(1.f);
  }
}

void GamePlay::showDistance() {
  // After game over the labels keep the last distance shown.
  if (issGameOver || !selectedPlayer_) return;
  setText(playerDistanceText_gameplay, fmt::format("{:.2f}m", selectedPlayer_->distanceFromSpawnPoint()));
  setText(playerDistanceMultiplayerText_gameplay,
          "x" + std::to_string(engine().profile().getInt(PlayerPrefTag::achievementCollectedCount)));
}

void GamePlay::increamentRoad() {
  ++roadCrossed;
  setText(roadCrossedText, std::to_string(roadCrossed));
  // Medium and hard are set on exact matches and hold in between, which relies on roads being
  // counted one by one. With mediumRoad 10 and hardRoad 25, roads 1 to 9 are easy, 10 to 24
  // medium, and 25 onward hard.
  if (roadCrossed <= tuning.mediumRoad - 1)
    gameMode = GameMode::easy;
  else if (roadCrossed == tuning.mediumRoad)
    gameMode = GameMode::medium;
  else if (roadCrossed == tuning.hardRoad)
    gameMode = GameMode::hard;
}

void GamePlay::increamentCoins() {
  int amount = engine().random().range(tuning.coinMin, tuning.coinMax);
  coins += amount;
  setText(coinsText, std::to_string(coins));
  // Saved at each pickup rather than at the end, so leaving the race early loses no coins. The
  // value written is the running total that initializeValues loaded, plus the pickups since.
  engine().profile().setInt(PlayerPrefTag::totalCoins, coins);
  setText(coinsOnRoadText, std::to_string(amount));
  if (coinsObject) {
    // Shown again from the start even while an earlier amount is still up.
    coinsObject->setActive(false);
    coinsObject->setActive(true);
  }
}

void GamePlay::updateCharacterDistance(int tempCharacterID, float tempDistance) {
  // Ids outside the table are ignored. The others go through slotOfId_ because sorting moves
  // records away from their spawn index.
  if (tempCharacterID < 0 || tempCharacterID >= static_cast<int>(slotOfId_.size())) return;
  charactersList[static_cast<size_t>(slotOfId_[static_cast<size_t>(tempCharacterID)])].distance = tempDistance;
}

// The number of AI records alone: 20 entries count as 19 once the results have added the player's.
int GamePlay::aiRecordCount() const { return static_cast<int>(charactersList.size()) - (resultsShown_ ? 1 : 0); }

void GamePlay::showPlayerPosition() {
  positionNumber = 0;
  playerDistance = selectedPlayer_ ? selectedPlayer_->distanceFromSpawnPoint() : 0.f;
  // Counting the distances below the player's gives the same count as walking the sorted
  // list (a tie counts as ahead), without sorting. Once the results list holds the player's
  // own record, that record is left out, so the place stays the player's real one.
  const pc::GameObject* own = selectedPlayer_ ? selectedPlayer_->gameObject() : nullptr;
  // Sized for all the records, then cut to the n actually written, which is one fewer when the
  // player's record is skipped.
  charactersDistances.resize(charactersList.size());
  size_t n = 0;
  for (const auto& r : charactersList) {
    if (resultsShown_ && r.characterObject == own) continue;
    charactersDistances[n++] = r.distance;
    if (playerDistance > r.distance) ++positionNumber;
  }
  charactersDistances.resize(n);
  // With 19 AI records and 5 behind, the place is 19 - 5 + 1 = 15. Nobody behind gives 20, and all
  // 19 behind gives 1.
  place_ = aiRecordCount() - positionNumber + 1;
  setText(positionText, "PLACE: " + std::to_string(place_));
  if (!selectedPlayer_) return;
  if (place_ >= 1 && place_ <= 3) {
    selectedPlayer_->enableCrown(place_);
  } else {
    selectedPlayer_->disableCrown();
    isPlacedFirst = false;
  }
}

// Sorts from the shortest distance to the longest, so the leader ends up last; equal distances
// keep their earlier order.
void GamePlay::sortCharacters() {
  std::stable_sort(charactersList.begin(), charactersList.end(),
                   [](const charactersSlots& a, const charactersSlots& b) { return a.distance < b.distance; });
  // Each AI chicken's record is found again by its object (the player's own record has none).
  for (size_t i = 0; i < charactersList.size(); ++i) {
    // Without this update, updateCharacterDistance would write distances into other characters'
    // records.
    auto it = idOfObject_.find(charactersList[i].characterObject);
    if (it != idOfObject_.end()) slotOfId_[static_cast<size_t>(it->second)] = static_cast<int>(i);
  }
}

void GamePlay::showPosition() { setText(positionText, "PLACE: " + std::to_string(positionNumber)); }

void GamePlay::showDiedPlayerName(const std::string& playerName) {
  if (!diedPlayerObject) return;
  pc::GameObject* entry = engine().instantiate(diedPlayerObject, transform().position());
  if (!entry) return;
  // The name goes to the label at child index 1. An entry without a label there still joins the
  // list, only with its text left as it was.
  if (pc::Transform* label = entry->transform().getChild(1))
    if (auto* l = label->gameObject()->getComponent<pc::Label>()) l->text = playerName;
  if (diedPlayerListObject) entry->transform().setParent(&diedPlayerListObject->transform(), false);
}

void GamePlay::fixedUpdate() {
  // The field by z: the order of the last step with the dead dropped and the positions
  // refreshed, then an insertion sort (the chickens move little in a step, so it is nearly
  // in order). The first step takes the spawn order. On the way, the band of z the live
  // chickens occupy, for the cars' look-ahead (the field holds every live one).
  if (liveAIByZ_.empty() && !aiOf_.empty() && !fieldSorted_) {
    // Lets the list be filled once per spawn. It becomes empty again when the whole field is dead,
    // and must not then be refilled from aiOf_.
    fieldSorted_ = true;
    for (CharacterAI* ai : aiOf_)
      if (ai) liveAIByZ_.push_back({0, ai, 0, 0, false, 0, 0, 0});
  }
  int alive = 0;
  float lo = 0, hi = 0;
  size_t n = 0;
  // Compacts in place: n never passes the entry being read, so no unread entry is overwritten.
  for (const LiveAI& e : liveAIByZ_) {
    CharacterAI* ai = e.ai;
    if (ai->isDead) continue;
    pc::Vec3 at = ai->transform().position();
    if (alive == 0 || at.z < lo) lo = at.z;
    if (alive == 0 || at.z > hi) hi = at.z;
    ++alive;
    // For an AI that is backing off, the walk position is its forwardPosition, while z and x
    // remain where it really stands. Sorting and the band use the real z.
    pc::Vec3 from = ai->isBackingOff() ? ai->forwardPosition : at;
    liveAIByZ_[n++] = {at.z, ai, at.x, ai->characterSpeed, ai->isBackingOff(), ai->timeToResume(), from.x, from.z};
  }
  liveAICount_ = alive;
  // Widened by aiHalfDepth at both ends, since lo and hi come from the positions alone. The band
  // and the count must be stored before wakeSleepers, which reads them.
  liveAIMinZ_ = lo - tuning.aiHalfDepth;
  liveAIMaxZ_ = hi + tuning.aiHalfDepth;
  if (!sleepers_.empty()) wakeSleepers(false);
  liveAIByZ_.resize(n);
  for (size_t i = 1; i < n; ++i) {
    LiveAI e = liveAIByZ_[i];
    size_t j = i;
    // Moves larger entries up one place until e fits: for z values 1, 4, 3, the 4 shifts up and
    // the 3 takes its place. Equal values are not swapped.
    for (; j > 0 && liveAIByZ_[j - 1].z > e.z; --j) liveAIByZ_[j] = liveAIByZ_[j - 1];
    liveAIByZ_[j] = e;
  }
  const size_t padded = n + 4;  // four from any entry are there to load
  LiveAIColumns& cols = liveAIColumns_;
  // The columns repeat the sorted list index by index, so they are filled only after the sort.
  // With 3 alive they hold 7 entries, the last 4 of them padding.
  for (auto* col : {&cols.z, &cols.walkX, &cols.walkZ, &cols.speed, &cols.resume}) col->resize(padded);
  for (size_t i = 0; i < padded; ++i) {
    if (i < n) {
      const LiveAI& e = liveAIByZ_[i];
      cols.z[i] = e.z;
      cols.walkX[i] = e.walkX;
      cols.walkZ[i] = e.walkZ;
      cols.speed[i] = e.speed;
      cols.resume[i] = e.resume;
    } else {
      // Infinity keeps the z column in ascending order through the padding and can't pass for a
      // real position.
      cols.z[i] = std::numeric_limits<float>::infinity();
      cols.walkX[i] = cols.walkZ[i] = cols.speed[i] = cols.resume[i] = 0;
    }
  }
  if (alive == 0 && !aiOf_.empty() && !fieldCollidersOff_) {
    // With the whole field fallen nothing reacts to their bodies any more (a warning or a car
    // on a dead chicken does nothing), so they stop costing the physics world anything.
    fieldCollidersOff_ = true;
    // Goes over aiOf_ because the live list is empty by now. fieldCollidersOff_ keeps this from
    // being repeated every step.
    for (CharacterAI* ai : aiOf_)
      if (ai)
        for (auto* c : ai->gameObject()->getComponentsInChildren<pc::Collider>(true)) c->setEnabled(false);
  }
}

// Counts afresh from the records, whereas liveAICount_ dates from the last fixedUpdate. Objects
// without a CharacterAI are not counted.
int GamePlay::aliveAI() const {
  int alive = 0;
  for (const auto& r : charactersList)
    if (r.characterObject)
      if (auto* ai = r.characterObject->getComponent<CharacterAI>(); ai && !ai->isDead) ++alive;
  return alive;
}

// ------------------------------------------------------------------ power-up buttons

void GamePlay::onSpeedPowerupButton() {
  auto& prof = engine().profile();
  // Nothing is spent while a speed power-up is running or when none are left; setting the flag
  // next blocks a second press.
  if (isUsingSpeedPowerup || prof.getInt(PlayerPrefTag::speedPowerup) <= 0) return;
  isUsingSpeedPowerup = true;
  prof.setInt(PlayerPrefTag::powerupsUsedCount, prof.getInt(PlayerPrefTag::powerupsUsedCount) + 1);
  prof.setInt(PlayerPrefTag::speedPowerup, prof.getInt(PlayerPrefTag::speedPowerup) - 1);
  setText(speedoPowerupText, std::to_string(prof.getInt(PlayerPrefTag::speedPowerup)));
  if (selectedPlayer_) selectedPlayer_->speedPowerUp();
}

void GamePlay::onShieldPowerupButton() {
  auto& prof = engine().profile();
  if (isUsingShieldPowerup || prof.getInt(PlayerPrefTag::shieldPowerup) <= 0) return;
  prof.setInt(PlayerPrefTag::powerupsUsedCount, prof.getInt(PlayerPrefTag::powerupsUsedCount) + 1);
  prof.setInt(PlayerPrefTag::shieldPowerup, prof.getInt(PlayerPrefTag::shieldPowerup) - 1);
  // Reads the stock back after spending, so a stock of 3 now shows 2.
  setText(shieldPowerupText, std::to_string(prof.getInt(PlayerPrefTag::shieldPowerup)));
  if (selectedPlayer_) selectedPlayer_->shieldPowerUp();
}

// ------------------------------------------------------------------ display images

void GamePlay::enableRedImage() { show(timerRedImage, true); }
void GamePlay::disableRedImage() { show(timerRedImage, false); }
void GamePlay::enableDardRedImage() { show(warningObjects, true); }
void GamePlay::disableDarkRedImage() {
  // Comes before the image is hidden and doesn't depend on it: the heartbeat stops even when
  // warningObjects isn't set.
  if (SoundManager::instance) SoundManager::instance->stopHeartBeatSound();
  show(warningObjects, false);
}

namespace {
// Restarts a gauge from full. The animator is enabled before play because stopFill leaves it
// disabled.
void startFill(pc::Image* img, const char* state) {
  if (!img) return;
  img->fillAmount = 1.f;
  if (auto* a = img->gameObject()->getComponent<pc::Animator>()) {
    a->setEnabled(true);
    a->play(state);
  }
}
void stopFill(pc::Image* img) {
  if (!img) return;
  // The animator goes off before the fill is reset, so a running clip can't change the full gauge
  // afterwards.
  if (auto* a = img->gameObject()->getComponent<pc::Animator>()) a->setEnabled(false);
  img->fillAmount = 1.f;
}
}  // namespace

// The two gauges share the same helpers and differ in image and state name, so each name has to
// match a state in its own image's animator.
void GamePlay::startPowerupImage() { startFill(powerupImage, "FilledAnimation"); }
void GamePlay::stopPowerupImage() { stopFill(powerupImage); }
void GamePlay::enableShieldImage() { startFill(shieldImage, "FilledAnimationShield"); }
void GamePlay::disableShieldImage() { stopFill(shieldImage); }

}  // namespace game
