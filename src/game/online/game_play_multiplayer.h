#pragma once
// The director of the online race: the master's seeds, the players list every client builds in
// the same order, each client's own networked chicken, the bots simulated on every client, the
// hand-shake that starts the countdown, the per-chicken race messages, the live ranking and the
// end of the race (game_play_multiplayer_end.cpp).
//
// Every handler checks the sender the server stamped: a message about a human entry counts
// only from that entry's owner, the master's messages only from the current master; indexes,
// character numbers, seeds and distances outside their ranges are dropped with one log line.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/online/ranking.h"
#include "game/race/character_ai.h"
#include "net/client.h"

namespace game {

class PlayerMultiplayer;

class GamePlayMultiplayer final : public pc::Behaviour {
 public:
  static GamePlayMultiplayer* instance;

  struct PlayerDetail {
    std::string playerName;
    int playerID = 0;
    int playerActorID = 0;  // 0 for bots
    int playerSelectedCharacterNumber = 0;
    int roadsCrossed = 0;
    float distanceCovered = 0;
    int playerPosition = 0;
    int playerRank = 0;
    bool isPlayerGameOver = false;
    pc::GameObject* playerObject = nullptr;
  };
  struct playersDataList {
    std::vector<PlayerDetail> players;
  };
  struct PlayerPositionDetail {
    std::string inGameplayerName;
    int inGameplayerPosition = 0;
    float inGamePlayerDistance = 0;
  };

  // The bootstrap, one state at a time; a wait with no progress for `bootstrapTimeout`
  // seconds goes on without the players it waits for (they count as left).
  enum class BootState {
    WaitingForInitialize,
    WaitingForCharacters,
    ChickenCreated,
    WaitingForSpawned,
    CountingDown,
    Racing
  };
  enum class BootEvent { Initialized, CharactersComplete, ChickensBound, SpawnedComplete, GameStarted, Timeout };

  // ---- seeds and bootstrap ----
  int randomSeed1 = 0, randomSeed2 = 0, randomSeed3 = 0;
  int seedNumberCharacter = 0, seedNumberName = 0, seedNumberCharacterSelected = 0;
  int playersInGame = 0;
  playersDataList playersList;
  int actualMultiplayersCount = 0;
  int botsCount = 0;
  int tempBotNumber = 0;
  std::vector<int> allPlayersSpawned;
  bool isGameStart = false;

  // ---- ranking and end ----
  bool isGameEnded = false;
  bool isStaticDeath = false;
  std::vector<int> playersGameFinished;
  std::vector<PlayerPositionDetail> playersPositionDetails;
  PlayerPositionDetail tempPlayerPositionDetail;
  std::vector<float> playersDistances;

  // ---- scene values ----
  std::vector<std::string> charactersList;               // chicken template names by character number
  std::vector<pc::GameObject*> characterSpawnPositions;  // by entry index
  pc::GameObject* cameraObject = nullptr;
  std::vector<pc::Prefab> botsCharacters;
  std::vector<std::string> characterAINames;
  std::vector<pc::Color> colorList;
  pc::GameObject* tempObject = nullptr;
  pc::GameObject* charactersParentObject = nullptr;
  int32_t raceViewId = 0;                // the race view's id (a scene view)
  float bootstrapTimeout = 10.f;         // seconds without progress before the bootstrap goes on
  float bindDelay = 1.f;                 // own chicken created -> chickens bound
  pc::Vec3 botRowStart{-6.f, 0.f, 0.f};  // x is moved by botRowStep per human first
  float botRowStep = -6.f;
  int minSeed = 0, maxSeed = 499, minBots = 0, maxBots = 96;
  double placementRate = 20;     // chicken placements streamed per second
  double smoothingDelay = 0.15;  // how far behind the stream a remote chicken is shown

  // ---- remote-call handlers (also run locally for All targets) ----
  void Initialize(int tempSeed1, int tempSeed2, int tempSeed3);
  void sendSelectdPlayerToAll(int playerID, int selectedCharacterID, int tempPlayerRank);
  void playerSpawned(int32_t sender);
  void playAnimation(int playerID, int animationNumber);
  void increamentRoad(int playerID);
  void updatePlayerDistance(int playerID, float distance);  // also the bots' local report
  void deathBot(int playerID, float distance);
  void playerDied(int playerID);
  void sendPlayerStats(int playerID, const std::string& playerName, float distance);
  void getAllPlayersObject();

  // ---- local operations ----
  void addPlayerToPlayersList(int playerID, const std::string& playerName);
  void spawnPlayerCharacters();
  void enableRankCrowns();
  void spawnBotsAndAddToList();
  void setBotsName();
  void unParentCameraObject();
  void showPlayerPosition();
  void showPlayerPositionOnUI();
  void checkPlayerPositionForCrown();
  void setPlayerStats();
  pc::Routine setPlayerStatsOverall();
  void checkCompleteGameOver();
  void showGameOver();
  // Another player left the room (the service's notification).
  void onPlayerLeftRoom(int32_t actorNumber);

  // ---- sending (through the race view; locally when there is no room) ----
  void sendRace(const std::string& method, const pc::net::Args& args, bool buffered = false);
  void sendDeathBot(int characterAIID, float distance);
  // What the bots read and call (CharacterAI's race hooks).
  CharacterAI::RaceHooks* botHooks() { return &hooks_; }

  // ---- reading ----
  BootState bootState() const { return bootState_; }
  int localEntry() const { return localEntry_; }
  int entryCount() const { return static_cast<int>(playersList.players.size()); }
  // The entry's place in the live ranking (1 = leading); 0 outside the list.
  int positionOf(int entry) const;
  const FieldRanking& ranking() const { return ranking_; }
  // Entry indexes of the result rows, in row order (the local ranking when the race ended).
  const std::vector<int>& resultEntries() const { return resultEntries_; }
  // The character picture of result row r: the entry the master's row names, else the local one.
  int resultCharacter(int row) const;
  PlayerMultiplayer* localPlayer() const { return localPlayer_; }
  bool resultsShown() const { return resultsShown_; }
  // Writes every entry's live position into its playerPosition.
  void syncPositions();
  // Moves the bootstrap on (the state table); public so the tests can read it as a table.
  void onBootEvent(BootEvent e);

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;
  std::string typeName() const override { return "GamePlayMultiplayer"; }

 private:
  void handleRpc(const pc::net::RpcCall& call);
  void hookClient();
  void unhookClient();
  void onObjectCreated(const pc::net::NetObject& o);
  void onObjectRemoved(int32_t viewId);
  void onMasterSwitched();
  void progress();
  void checkCharactersComplete();
  void checkSpawnedComplete();
  void giveUpOnMissing();
  void markLeft(int entry);
  void bindChicken(pc::GameObject* chicken, int32_t ownerActor, int32_t viewId, bool mine);
  void applyLabel(int entry);
  bool isHuman(int entry) const { return entry >= 0 && entry < actualMultiplayersCount; }
  bool isBot(int entry) const { return entry >= actualMultiplayersCount && entry < entryCount(); }
  bool fromOwner(int entry, int32_t sender) const;
  bool fromMaster(int32_t sender) const;
  void drop(const std::string& what);
  void sendInitialize();
  int characterOf(const std::string& templateName) const;
  int32_t localActor() const;
  void endRace();

  struct Hooks final : CharacterAI::RaceHooks {
    explicit Hooks(GamePlayMultiplayer* owner) : gp(owner) {}
    GamePlayMultiplayer* gp;
    bool isGameStart() const override { return gp->isGameStart; }
    bool isGameEnded() const override { return gp->isGameEnded; }
    void updatePlayerDistance(int playerID, float distance) override { gp->updatePlayerDistance(playerID, distance); }
    void sendDeathBot(int characterAIID, float distance) override { gp->sendDeathBot(characterAIID, distance); }
  };
  Hooks hooks_{this};
  pc::net::Client* client_ = nullptr;
  BootState bootState_ = BootState::WaitingForInitialize;
  double lastProgressAt_ = 0;
  bool initialized_ = false;
  bool initializeSent_ = false;
  bool botsSpawned_ = false;
  bool resultsShown_ = false;
  int localEntry_ = -1;
  PlayerMultiplayer* localPlayer_ = nullptr;
  std::vector<bool> characterIn_;  // by human entry: its character has arrived
  std::vector<bool> spawnedIn_;    // by human entry: its playerSpawned has arrived
  std::vector<bool> left_;         // by human entry: left the room or gave up on
  std::vector<pc::Color> labelColour_;
  std::vector<int32_t> earlySpawned_;  // playerSpawned senders heard before the seeds
  std::vector<int> resultEntries_;
  std::vector<std::pair<std::string, float>> earlyRows_;  // master's rows heard before our end
  std::vector<bool> earlyRowIn_;
  bool wasInRoom_ = false;
  FieldRanking ranking_;
  bool hudDirty_ = false;
};

}  // namespace game
