#pragma once
// The menu scene's side of the connection: connects when the menu starts, holds the loader view,
// and runs `changeScene` from the master: the loading screen with its "Chickens found: " count
// (2.8 s), then the race scene "GamePlayMultiplayer" through the room service.
#include <string>

#include "engine/engine.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "net/client.h"

namespace game {

class NetworkManager final : public pc::Behaviour {
 public:
  static NetworkManager* instance;

  static constexpr float kCountStep = 0.4f;  // the loading routine's stage step and wait
  static constexpr float kCountTick = 0.1f;  // between two increments inside a stage

  std::string loadSceneName;
  int botsCount = 0;
  pc::Label* playersJoinText = nullptr;
  pc::GameObject* loadingUIObject = nullptr;
  pc::GameObject* lobbyPanelLoadingObject = nullptr;
  pc::GameObject* blackBG = nullptr;
  pc::Button* backButton = nullptr;

  NetworkManager();
  // The loader view's handler (runs on every client, the master included).
  void changeScene(const std::string& sceneName, int totalBotsCount);
  // Creates a room in the service's default lobby; the game's own flow never calls it.
  void createNewRoom(const std::string& roomName, const pc::net::RoomOptions& options);
  // Joins any random room; the game's own flow never calls it.
  void joinRandomRoom();
  pc::Routine loadingRoutine();

  void awake() override;
  void start() override;
  void onDestroy() override;
  std::string typeName() const override { return "NetworkManager"; }

 private:
  void handleLoaderCall(const pc::net::RpcCall& call);
  void showCount(int n);
  bool owner_ = false;  // this is the live instance (a duplicate only removes itself)
};

}  // namespace game
