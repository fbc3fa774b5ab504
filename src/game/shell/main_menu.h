#pragma once
// The main menu of scene 0: the balance and the name, the buttons that open the pop-ups, and
// the offline race's start with the "Chickens found: " count that decides the field size.
#include <functional>
#include <string>

#include "engine/components.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

// The multiplayer service as the menu uses it: online play registers one as an engine service
// (engine.setService<MenuMultiplayer>); without one the menu has nothing to disconnect.
class MenuMultiplayer {
 public:
  virtual ~MenuMultiplayer() = default;
  virtual void disconnect() = 0;
  virtual void setNickName(const std::string& nickName) = 0;
};

// What the menu asks of the services above the shell (leaderboards, adverts). The menu scene
// builder fills these; an empty hook does nothing, as a missing service would.
struct MainMenuHooks {
  std::function<void()> authorizePlayer;            // a returning signed-in player at start
  std::function<void()> getLeaderboard;             // the endless leaderboard was opened
  std::function<void()> getLeaderboardMultiplayer;  // the multiplayer leaderboard was opened
  std::function<void()> showInterstitial;           // the sponsor panel's advert
};

class MainMenu final : public pc::Behaviour {
 public:
  // Puts `name` in the name box `label`, or `placeholder` dimmed when there is no name yet.
  static void showName(pc::Label* label, const std::string& name, const std::string& placeholder);

  static constexpr float kCountStep = 0.4f;  // the count's stage step and the wait after each stage
  static constexpr float kCountTick = 0.1f;  // between increments inside a stage

  int coins = 0;
  std::string playerName;
  pc::Animator* anim = nullptr;
  pc::Label* coinsText = nullptr;
  pc::Label* playerNameText = nullptr;
  // Shown, dimmed, in the top bar's name box until the player has chosen a name.
  std::string namePlaceholder;
  pc::Label* playersJoinText = nullptr;
  pc::GameObject* loadingPanelObject = nullptr;
  pc::GameObject* charactersObject = nullptr;
  pc::GameObject* nameUIObject = nullptr;
  pc::GameObject* settingsUIObject = nullptr;
  pc::GameObject* storeUIObject = nullptr;
  pc::GameObject* quitUIObject = nullptr;
  pc::GameObject* rateusUIObject = nullptr;
  pc::GameObject* badgesUIObject = nullptr;
  pc::GameObject* achievementUIObject = nullptr;
  pc::GameObject* leaderboardOptionUIObject = nullptr;
  pc::GameObject* leaderboardUIObject = nullptr;
  pc::GameObject* leaderboardMultiplayerUIObject = nullptr;
  pc::GameObject* fbUIGameObject = nullptr;
  pc::GameObject* lobbyUIObject = nullptr;
  pc::GameObject* sponserPanelObject = nullptr;
  pc::Button* offlineButton = nullptr;
  pc::Button* friendsPlayButton = nullptr;
  pc::Button* onlinePlayButton = nullptr;
  MainMenuHooks hooks;

  MainMenu();
  void onPlayButton();
  void onPlayWithFriendsButton();
  void onBackButton();
  void onSettingsButton();
  void onStoreButton();
  void onEnterNameButton();
  void onBadgesButton();
  void onAchievementButton();
  void onLeaderboardButton();
  void onLeaderboardEndlessButton();
  void onLeaderboardMultiplayerButton();
  void onLeaderboardOptionBackButton();
  void onLeaderboardBackButton();
  void onFBShareButton();
  void onQuitButton();
  void enableCharacter();
  void changeScene();
  void sponserPanel();
  void showAd();
  pc::Routine loadingCoroutine();

  void awake() override;
  void onEnable() override;
  void start() override;
  // Keeps the top bar's balance equal to the stored one (the store and the achievements pay
  // into the profile while their own labels show it).
  void lateUpdate() override;
  std::string typeName() const override { return "MainMenu"; }

 private:
  void showCount(int n);
  int shownCoins_ = -1;  // the balance coinsText was last given by lateUpdate
};

}  // namespace game
