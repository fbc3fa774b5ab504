/*
 * Signs the player in, posts scores and wins, and fills two on-screen lists from the backend's
 * boards. Sign-in and the rank fetch run side by side, so applyRank() waits until both the board
 * and the account name are known, whichever comes last. A list fetch clears the old rows, restarts
 * the numbering and adds a row per named entry once the answer arrives. One instance survives
 * scene loads and takes over the list objects of each new scene. Callbacks that touch the object
 * check a Ref first, as it may be destroyed before the answer.
 */
#include "game/services/leader_board.h"

#include "engine/ui.h"
#include "game/services/unavailable_backend.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/rank_tier.h"

namespace game {

LeaderBoard* LeaderBoard::instance = nullptr;

namespace {
constexpr const char* kTag = "LeaderBoard";

// A missing child or label is skipped quietly, so a row template with fewer parts is filled as far
// as it goes.
void setLabel(pc::GameObject* row, int child, const std::string& text) {
  pc::Transform* t = row->transform().getChild(child);
  if (!t) return;
  if (auto* l = t->gameObject()->getComponentInChildren<pc::Label>(true)) l->text = text;
}
}  // namespace

void LeaderBoard::awake() {
  if (!instance) {
    instance = this;
    gameObject()->dontDestroyOnLoad();
    // Refs are kept beside the raw pointers because the lists die with their scene while this
    // object lives on.
    if (playerScoreParentTransform) singleParentRef_ = playerScoreParentTransform->gameObject();
    if (playerScoreMultiplayerParent) multiParentRef_ = playerScoreMultiplayerParent->gameObject();
  } else {
    // The survivor's lists belonged to the menu scene that was unloaded; this scene's lists
    // are the ones on screen now, so they move to the survivor before this copy goes.
    if (playerScoreParentTransform) {
      instance->playerScoreParentTransform = playerScoreParentTransform;
      instance->singleParentRef_ = playerScoreParentTransform->gameObject();
    }
    if (playerScoreMultiplayerParent) {
      instance->playerScoreMultiplayerParent = playerScoreMultiplayerParent;
      instance->multiParentRef_ = playerScoreMultiplayerParent->gameObject();
    }
    // Like the lists above, the template is handed over only when this scene supplies one; a null
    // leaves the survivor's value in place.
    if (playerNameObject) instance->playerNameObject = playerNameObject;
    engine().destroy(gameObject());
  }
}

void LeaderBoard::onDestroy() {
  if (instance == this) instance = nullptr;
}

// Gives null once the list's object is destroyed, where the raw playerScoreParentTransform would
// dangle. clearRows() and addRow() both accept that null.
pc::Transform* LeaderBoard::singleParent() const {
  pc::GameObject* g = singleParentRef_.get();
  return g ? &g->transform() : nullptr;
}

pc::Transform* LeaderBoard::multiParent() const {
  pc::GameObject* g = multiParentRef_.get();
  return g ? &g->transform() : nullptr;
}

// Tries to sign in under the player's name. An error leads on to registration, while success
// records the account and posts the stored win count.
void LeaderBoard::AuthorizePlayerBttn() {
  pc::Engine& e = engine();
  e.log().info(kTag, "Authorizing Player...");
  std::string name = GameManager::instance ? GameManager::instance->playerName : std::string();
  // A new sign-in: until it answers, no row is this player's.
  signedInUser_.clear();
  signInFailed_ = false;
  pc::Ref<LeaderBoard> self(this);
  // The name is captured by value, so the answer is tied to the name that was sent even if
  // GameManager's playerName changes meanwhile.
  backendService(e).authenticate(name, accountPassword(e), [self, &e, name](const BackendAuthAnswer& a) {
    LeaderBoard* me = self.get();
    if (!me) return;
    if (a.hasErrors) {
      e.log().info(kTag, "Error Authenticating Player... \n " + a.errorsJson);
      me->RegisterPlayerBttn();
    } else {
      e.log().info(kTag, "Player Authenticated... \n User Name: " + a.displayName);
      // The backend's user name is preferred because applyRank() compares it with the names on the
      // board; the name sent stands in when the answer leaves it blank.
      me->signedIn(a.userName.empty() ? name : a.userName);
      me->PostScoreBttnMultiplayer(e.profile().getInt(PlayerPrefTag::gamesWinCount));
    }
  });
  // Does not wait for the sign-in. If the board arrives first, its entries are held until
  // signedIn() runs.
  getRank();
}

// Second step of the sign-in, with one name serving as both display name and user name. A failure
// here ends the attempt instead of going back to AuthorizePlayerBttn(), so the two cannot call
// each other in a loop.
void LeaderBoard::RegisterPlayerBttn() {
  pc::Engine& e = engine();
  e.log().info(kTag, "Registering Player...");
  std::string name = GameManager::instance ? GameManager::instance->playerName : std::string();
  pc::Ref<LeaderBoard> self(this);
  backendService(e).registerPlayer(name, name, accountPassword(e), [self, &e, name](const BackendAuthAnswer& a) {
    LeaderBoard* me = self.get();
    if (!me) return;
    if (a.hasErrors) {
      e.log().info(kTag, "Error Registering Player... \n " + a.errorsJson);
      me->signInFailed();
      return;
    }
    e.log().info(kTag, name);
    e.log().info(kTag, "Player Registered \n User Name: " + a.displayName);
    me->signedIn(a.userName.empty() ? name : a.userName);
    me->PostScoreBttnMultiplayer(e.profile().getInt(PlayerPrefTag::gamesWinCount));
  });
}

void LeaderBoard::getRank() {
  pc::Engine& e = engine();
  e.log().info(kTag, "Fetching Rank...");
  resetPreviousLeaderboard();
  pc::Ref<LeaderBoard> self(this);
  backendService(e).leaderboard(kBoard, kEntryCount, [self, &e](const BackendLeaderboardAnswer& a) {
    if (a.hasErrors) {
      e.log().info(kTag, "Error Retrieving Leaderboard Data...");
      return;
    }
    e.log().info(kTag, "Found Leaderboard Data...");
    LeaderBoard* me = self.get();
    if (!me) return;
    // Stored before the call because applyRank() may return early for want of an account name;
    // rankPending_ marks the entries as not yet used.
    me->rankEntries_ = a.entries;
    me->rankPending_ = true;
    me->applyRank();
  });
}

void LeaderBoard::signedIn(const std::string& userName) {
  signedInUser_ = userName;
  signInFailed_ = false;
  applyRank();
}

// Dropping rankPending_ discards a board that was waiting for this sign-in. The rank becomes 0,
// the same value an entry without a rank gives.
void LeaderBoard::signInFailed() {
  signedInUser_.clear();
  signInFailed_ = true;
  rankPending_ = false;
  if (GameManager::instance) GameManager::instance->playerRank = 0;
}

// Called from both getRank() and signedIn(): the earlier call returns at the check and the later
// one does the work. Clearing rankPending_ makes each fetched board count once.
void LeaderBoard::applyRank() {
  GameManager* gm = GameManager::instance;
  if (!gm || !rankPending_ || signedInUser_.empty()) return;
  rankPending_ = false;
  pc::Engine& e = engine();
  // Example: signed in as "ann", with entries "bob" and then "ann" at rank 4. The first sets -1,
  // the second overwrites it with 4 and ends the search. Without a match -1 remains, and an empty
  // board leaves playerRank as it was.
  for (const BackendEntry& entry : rankEntries_) {
    if (entry.userName == signedInUser_) {
      gm->playerRank = entry.rank.value_or(0);
      e.log().info(kTag, std::to_string(gm->playerRank));
      return;
    }
    gm->playerRank = -1;
    e.log().info(kTag, "-1");
  }
}

// Posts 0 when there is no GameManager. The callback captures only the engine, so the result is
// logged even if this object is gone by then.
void LeaderBoard::PostScoreBttn() {
  pc::Engine& e = engine();
  e.log().info(kTag, "Posting Score To Leaderboard...");
  int score = GameManager::instance ? GameManager::instance->playerScore : 0;
  backendService(e).logEvent(kEvent, {{kAttribute, std::to_string(score)}}, [&e](const BackendEventAnswer& a) {
    if (!a.hasErrors) {
      e.log().info(kTag, "Score Posted Sucessfully...");
    } else {
      e.log().info(kTag, a.errorsJson);
      e.log().info(kTag, "Error Posting Score...");
    }
  });
}

// Takes the count from its caller; sign-in and registration both pass the stored gamesWinCount, so
// the board is refreshed at each successful sign-in.
void LeaderBoard::PostScoreBttnMultiplayer(int winsCount) {
  pc::Engine& e = engine();
  e.log().info(kTag, "Posting Score To Leaderboard...");
  backendService(e).logEvent(kEventMultiplayer, {{kAttributeMultiplayer, std::to_string(winsCount)}},
                             [&e](const BackendEventAnswer& a) {
                               if (!a.hasErrors) {
                                 e.log().info(kTag, "Score Posted Sucessfully Multiplayer...");
                               } else {
                                 e.log().info(kTag, a.errorsJson);
                                 e.log().info(kTag, "Error Posting Score Multiplayer...");
                               }
                             });
}

void LeaderBoard::GetLeaderboard() {
  pc::Engine& e = engine();
  // Both lists number their rows with this one counter, so each fetch has to restart it.
  playerNumber = 1;
  e.log().info(kTag, "Fetching Leaderboard Data...");
  clearRows(singleParent());
  pc::Ref<LeaderBoard> self(this);
  backendService(e).leaderboard(kBoard, kEntryCount, [self, &e](const BackendLeaderboardAnswer& a) {
    LeaderBoard* me = self.get();
    if (!me) return;
    if (a.hasErrors) {
      e.log().info(kTag, "Error Retrieving Leaderboard Data...");
      return;
    }
    e.log().info(kTag, "Found Leaderboard Data...");
    for (const BackendEntry& entry : a.entries) {
      // Skipped before a row is added, so a nameless entry uses up no number: "a", "" and "b" are
      // shown as 1 and 2.
      if (entry.userName.empty()) continue;
      auto it = entry.attributes.find(kAttribute);
      // An entry without the score attribute still gets its row, with a blank score.
      me->showPlayerScoreToLeaderboard(entry.userName, it == entry.attributes.end() ? "" : it->second);
    }
  });
}

// Follows the same steps as GetLeaderboard() on the multiplayer board, reading
// kAttributeMultiplayer and filling the other list.
void LeaderBoard::GetLeaderboardMultiplayer() {
  pc::Engine& e = engine();
  playerNumber = 1;
  e.log().info(kTag, "Fetching Multiplayer Leaderboard Data...");
  clearRows(multiParent());
  pc::Ref<LeaderBoard> self(this);
  backendService(e).leaderboard(kBoardMultiplayer, kEntryCount, [self, &e](const BackendLeaderboardAnswer& a) {
    LeaderBoard* me = self.get();
    if (!me) return;
    if (a.hasErrors) {
      e.log().info(kTag, "Error Retrieving Multiplayer Leaderboard Data...");
      return;
    }
    e.log().info(kTag, "Found Multiplayer Leaderboard Data...");
    for (const BackendEntry& entry : a.entries) {
      if (entry.userName.empty()) continue;
      auto it = entry.attributes.find(kAttributeMultiplayer);
      me->showPlayerScoreToMultiplayerLeaderboard(entry.userName, it == entry.attributes.end() ? "" : it->second);
    }
  });
}

// Returns null when the list, the template or the new copy is missing. The callers test for that
// but advance playerNumber regardless, so numbering follows the entries and not the rows made.
pc::GameObject* LeaderBoard::addRow(pc::Transform* parent, const std::string& playerName, const std::string& score) {
  if (!parent || !playerNameObject) return nullptr;
  pc::GameObject* row = engine().instantiate(playerNameObject, {}, {}, parent);
  if (!row) return nullptr;
  pc::Vec3 p = row->transform().localPosition();
  // Depth and scale are reset so that the row lies in the list's plane at normal size, whatever
  // the copy carried; x and y are kept.
  row->transform().setLocalPosition({p.x, p.y, 0});
  row->transform().setLocalScale(pc::Vec3::one());
  setLabel(row, 0, std::to_string(playerNumber));
  setLabel(row, 1, playerName);
  setLabel(row, 2, score);
  return row;
}

void LeaderBoard::showPlayerScoreToLeaderboard(const std::string& playerName, const std::string& playerGroupNumber) {
  pc::GameObject* row = addRow(singleParent(), playerName, playerGroupNumber);
  if (row) {
    // The place is read before the increment below. A negative index means no crown; otherwise the
    // holder, child 3, is switched on along with the one crown inside it that matches the place.
    int crown = rankCrownIndex(playerNumber);
    if (pc::Transform* holder = row->transform().getChild(3); holder && crown >= 0) {
      holder->gameObject()->setActive(true);
      if (pc::Transform* c = holder->getChild(crown)) c->gameObject()->setActive(true);
    }
  }
  ++playerNumber;
}

// Uses the same row template as the other list, but switches child 4 off and turns on no crown.
void LeaderBoard::showPlayerScoreToMultiplayerLeaderboard(const std::string& playerName,
                                                          const std::string& playerGroupNumber) {
  pc::GameObject* row = addRow(multiParent(), playerName, playerGroupNumber);
  if (row)
    if (pc::Transform* part = row->transform().getChild(4)) part->gameObject()->setActive(false);
  ++playerNumber;
}

// Accepts null, so a fetch made after the lists' scene was unloaded clears nothing and goes on.
void LeaderBoard::clearRows(pc::Transform* parent) {
  if (!parent) return;
  for (pc::Transform* c : parent->children()) engine().destroy(c->gameObject());
}

void LeaderBoard::resetPreviousLeaderboard() { clearRows(singleParent()); }
void LeaderBoard::resetPreviousMultiplayerLeaderboard() { clearRows(multiParent()); }

}  // namespace game
