#pragma once
// Signs the player in to the game backend under the chosen name (registering it on first
// use), posts scores, fetches the player's rank, and fills the menu's two leaderboard lists.
//
// Scene values: `playerNameObject` is the row template (children: 0 row number, 1 name,
// 2 score labels, 3 crown holder with crowns 0..6, 4 a part multiplayer rows hide);
// the two parents hold the rows of each list.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/object.h"
#include "game/services/backend_service.h"

namespace game {

class LeaderBoard final : public pc::Behaviour {
 public:
  static LeaderBoard* instance;

  static constexpr const char* kBoard = "LEVEL_PROGRESS";
  static constexpr const char* kBoardMultiplayer = "LEVEL_PROGRESS_MULTIPLAYER";
  static constexpr const char* kEvent = "LEVEL_PROGRESS_EVENT";
  static constexpr const char* kEventMultiplayer = "LEVEL_PROGRESS_MULTIPLAYER_EVENT";
  static constexpr const char* kAttribute = "PROGRESS";
  static constexpr const char* kAttributeMultiplayer = "PROGRESS_MULTIPLAYER";
  static constexpr int kEntryCount = 700;

  int playerNumber = 1;
  pc::Prefab playerNameObject;
  pc::Transform* playerScoreParentTransform = nullptr;
  pc::Transform* playerScoreMultiplayerParent = nullptr;

  void AuthorizePlayerBttn();
  void RegisterPlayerBttn();
  void getRank();
  void PostScoreBttn();
  void PostScoreBttnMultiplayer(int winsCount);
  void GetLeaderboard();
  void GetLeaderboardMultiplayer();
  void showPlayerScoreToLeaderboard(const std::string& playerName, const std::string& playerGroupNumber);
  void showPlayerScoreToMultiplayerLeaderboard(const std::string& playerName, const std::string& playerGroupNumber);
  void resetPreviousLeaderboard();
  void resetPreviousMultiplayerLeaderboard();

  void awake() override;
  void onDestroy() override;
  std::string typeName() const override { return "LeaderBoard"; }

 private:
  pc::GameObject* addRow(pc::Transform* parent, const std::string& playerName, const std::string& score);
  void clearRows(pc::Transform* parent);
  // The list parents as live objects (a parent from an unloaded scene reads as null).
  pc::Transform* singleParent() const;
  pc::Transform* multiParent() const;
  pc::Ref<pc::GameObject> singleParentRef_, multiParentRef_;

  // The player's own rows are found by the account this game signed in to, never by the
  // name alone: a name can belong to someone else's account. A rank answer that arrives
  // before the sign-in's is held until then; a player who could not sign in has no rank.
  void signedIn(const std::string& userName);
  void signInFailed();
  void applyRank();
  std::string signedInUser_;
  bool signInFailed_ = false;
  bool rankPending_ = false;
  std::vector<BackendEntry> rankEntries_;
};

}  // namespace game
