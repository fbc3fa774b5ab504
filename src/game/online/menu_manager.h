#pragma once
// The menu scene's online flow: puts a connected player into a room and runs its lobby until
// the master starts the match. Play with friends creates a private room with a four-digit
// number or joins the one typed; its friends lobby shows each player's character on a mat and
// gives the master a start button from two players. Online joins any open online room or makes
// one; its online lobby lists the players, then the bots from the master's seed one by one, the
// rank badges, and the master's 30-second countdown starts the match.
//
// Every lobby call is checked against the protocol table and the sender the server stamped:
// the seed only from the master, a player's character only from that player; anything outside
// its range is dropped with one log line.
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "game/online/lobby_state.h"
#include "net/client.h"

namespace game {

class MenuManager final : public pc::Behaviour {
 public:
  static MenuManager* instance;
  // The room-property key, "C" + the bet number (always "C0").
  static inline std::string ROOM_CODE = "C0";

  static constexpr float kSpawnCharactersDelay = 1.5f;  // spawnPlayerCharacters after a rebuild
  static constexpr int kCountDownSeconds = 30;
  static constexpr float kBotRowMinWait = 0.1f;  // between two bot rows, both ends included
  static constexpr float kBotRowMaxWait = 0.25f;
  static constexpr int kBadgeCount = 7;  // badges for ranks 1..7

  struct PlayerDetail {
    std::string playerName;
    int playerID = 0;  // first the actor number, then the entry index
    int playerActorID = 0;
    int characterNumber = 0;
    int playerRankLobby = 0;
  };
  struct playersDataList {
    std::vector<PlayerDetail> players;
  };
  struct LobbyDescriptor {
    std::string name;
    pc::net::LobbyType type;
  };

  bool onlineMode = false;
  bool isGameLoading = false;
  int seed = 0;
  int randomBots = 0;
  int masterSeed = 0;
  int masterNumberOfBots = 0;
  int tempPlayerNumber = 1;
  int countDownTimer = kCountDownSeconds;
  std::string privateRoomName;
  LobbyDescriptor _defaultLobby;
  playersDataList playersList;
  std::vector<std::string> playerNames;

  pc::Button* playButton = nullptr;        // the main menu's play-with-friends button
  pc::Button* onlineModeButton = nullptr;  // the main menu's online button
  pc::Button* newGameButton = nullptr;
  pc::Button* joinGameButton = nullptr;
  pc::Button* onlineGameButton = nullptr;
  pc::Button* offlineButton = nullptr;
  pc::Button* startGameButton = nullptr;
  pc::Button* backButton = nullptr;
  pc::Button* startGameOnlineModeButton = nullptr;

  pc::GameObject* joinFriendsGameUIObject = nullptr;
  pc::GameObject* lobbyUIObject = nullptr;
  pc::GameObject* lobbyUIOnlineModeObject = nullptr;
  pc::GameObject* charactersObject = nullptr;
  pc::GameObject* charactersMultiplayerObjectPosition = nullptr;
  pc::GameObject* matsObject = nullptr;
  std::vector<pc::Prefab> multiplayerObjects;  // by character number
  pc::GameObject* multiplayerObjectsParent = nullptr;
  pc::Prefab lobbyNameUIObject;  // one name row
  pc::GameObject* namesPanelObject = nullptr;
  pc::GameObject* tempObject = nullptr;
  pc::GameObject* tempNameObject = nullptr;
  pc::Label* privateRoomNameText = nullptr;
  pc::Label* countDownTimerText = nullptr;
  // The friends lobby's name under each mat, by entry index: who stands on which mat.
  std::vector<pc::Label*> matNameTexts;

  MenuManager();

  // ---- controls ----
  // The friends panel: an empty (or null) field creates a private room, a number joins it.
  void createOrJoinBetRoom(pc::InputField* field);
  void joinRandomRoom();
  void OnStartGameButton();
  void OnStartGameOnlineModeButton();
  void startGame() { OnStartGameOnlineModeButton(); }
  void onBackButton();
  void onBackButtonPlayWithFriends();
  // The friends panel's back: closing it after a refused or unanswered room request also
  // reconnects, so the room buttons come back.
  void onFriendsPanelBackButton();
  void onPlayButton();
  void CreateRoom(const std::string& strName, const std::string& strRoomCode);
  void CreateRoomOnlineMode(const std::string& strName, const std::string& strRoomCode);

  // ---- lobby-view handlers ----
  void updateLobbyUI();
  void updateLobbyOnlineModeUI();
  void sendSeedAndBotsToAllPlayer(int tempSeed, int tempBotsNumber);
  void sendSelectdPlayerToAll(int playerID, int selectedCharacterID);
  void sendSelectdPlayerToAll_LobbyBadgesForOnlineMode(int playerID, int selectedCharacterID, int tempRankNumber);

  // ---- service notifications ----
  void onConnectedToMaster();
  void onConnectionLost();
  void onRoomListUpdate(const std::vector<pc::net::RoomListEntry>& rooms);
  void onJoinedRoom();
  void onRoomRequestFailed();
  void onPlayerLeftRoom(const pc::net::Player& player);
  void onMasterClientSwitched(const pc::net::Player& newMaster);
  // NetworkManager accepted the master's `changeScene`: the lobby is over.
  void onChangeScene();
  // NetworkManager asked to connect.
  void onConnecting();

  // ---- steps (also by name) ----
  void spawnPlayerCharacters();
  void clearMulltiplayerParent();
  void checkBadges();

  LobbyState state() const { return state_; }
  // The online lobby's name rows, as "1. Name" texts in list order.
  std::vector<std::string> lobbyRowTexts() const;
  // The names shown under the friends lobby's mats, by entry index.
  std::vector<std::string> matNames() const;

  void awake() override;
  void start() override;
  void onDestroy() override;
  std::string typeName() const override { return "MenuManager"; }

 private:
  pc::net::Client* client() const;
  bool move(LobbyEvent e);
  void createNewRoom();
  void createNewOnlineModeRoom();
  void askRoomList();
  void setButtons(std::initializer_list<pc::Button*> buttons, bool interactable);
  void Initialize();
  void Initialize_LobbyBadgesForOnlineMode();
  void rebuildPlayersList();
  int localEntry() const;
  void clearNameRows();
  pc::GameObject* addNameRow(const std::string& number, const std::string& name);
  void startCountDown();
  void leaveLobby(bool online);
  void handleLobbyCall(const pc::net::RpcCall& call);
  pc::Routine countDownRoutine();
  pc::Routine initializeBots();

  LobbyState state_ = LobbyState::Offline;
  bool seedReceived_ = false;  // a seed arrived in this room
};

}  // namespace game
