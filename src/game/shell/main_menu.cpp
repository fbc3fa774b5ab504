/*
 * Drives the menu's panels, its name and coin labels, and the timed steps that lead from a press
 * to the race. Button handlers play the click, show or hide a panel and call a hook if one is set;
 * delayed steps are started by name through invoke. Choices for the next scene are left in
 * GameManager, while the profile holds the coins, name and counters. Panels, labels, hooks and
 * GameManager may each be absent, and the step that needs them is then skipped.
 */
#include "game/shell/main_menu.h"

#include "engine/engine.h"
#include "game/shell/game_manager.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/scene_fader.h"
#include "game/shell/sound_manager.h"

namespace game {

namespace {
void buttonSound() {
  if (SoundManager::instance) SoundManager::instance->playButtonSound();
}
void show(pc::GameObject* o, bool on = true) {
  if (o) o->setActive(on);
}
}  // namespace

MainMenu::MainMenu() {
  exposeField("coinsText", coinsText);
  exposeField("playerNameText", playerNameText);
  exposeField("playersJoinText", playersJoinText);
  exposeField("loadingPanelObject", loadingPanelObject);
  exposeField("charactersObject", charactersObject);
  exposeField("nameUIObject", nameUIObject);
  exposeField("settingsUIObject", settingsUIObject);
  exposeField("storeUIObject", storeUIObject);
  exposeField("quitUIObject", quitUIObject);
  exposeField("rateusUIObject", rateusUIObject);
  exposeField("badgesUIObject", badgesUIObject);
  exposeField("achievementUIObject", achievementUIObject);
  exposeField("leaderboardOptionUIObject", leaderboardOptionUIObject);
  exposeField("leaderboardUIObject", leaderboardUIObject);
  exposeField("leaderboardMultiplayerUIObject", leaderboardMultiplayerUIObject);
  exposeField("fbUIGameObject", fbUIGameObject);
  exposeField("lobbyUIObject", lobbyUIObject);
  exposeField("sponserPanelObject", sponserPanelObject);
  exposeField("offlineButton", offlineButton);
  exposeField("friendsPlayButton", friendsPlayButton);
  exposeField("onlinePlayButton", onlinePlayButton);
  // These strings are the names passed to invoke elsewhere in the class, so the two have to stay
  // alike.
  registerMethod("enableCharacter", [this] { enableCharacter(); });
  registerMethod("changeScene", [this] { changeScene(); });
  registerMethod("sponserPanel", [this] { sponserPanel(); });
  registerMethod("showAd", [this] { showAd(); });
}

void MainMenu::showName(pc::Label* label, const std::string& name, const std::string& placeholder) {
  if (!label) return;
  constexpr float kPlaceholderAlpha = 0.55f;
  label->text = name.empty() ? placeholder : name;
  // Only the alpha changes, so the label keeps its own colour; a real name restores it to 1 after
  // a placeholder.
  label->color.a = name.empty() ? kPlaceholderAlpha : 1.f;
}

void MainMenu::awake() {
  if (!anim) anim = gameObject()->getComponent<pc::Animator>();
}

void MainMenu::onEnable() {
  if (anim) anim->play("MainMenuAnimation");
  invoke("enableCharacter", 1.f);
  pc::ProfileStore& p = engine().profile();
  const std::string stored = p.getString(PlayerPrefTag::playerName);
  // This is the default GameManager stores for a new profile, so the two texts must match. It
  // counts as no name yet: the placeholder is shown and the name panel opens.
  if (stored == "Player Name") {
    showName(playerNameText, "", namePlaceholder);
    show(nameUIObject);
  } else {
    playerName = stored;
    showName(playerNameText, playerName, namePlaceholder);
  }
  p.setInt(PlayerPrefTag::gamesCount, p.getInt(PlayerPrefTag::gamesCount) + 1);
  // Tested for equality after the increment, so from a stored 0 the panel opens on the second
  // enabling and not on the third.
  if (p.getInt(PlayerPrefTag::gamesCount) == 2) show(rateusUIObject);
}

void MainMenu::start() {
  pc::ProfileStore& p = engine().profile();
  coins = p.getInt(PlayerPrefTag::totalCoins);
  if (coinsText) coinsText->text = std::to_string(coins);
  // GameManager::initializeValues ends by storing 1 here, so once it has run the hook alone
  // decides whether this call is made.
  if (p.getInt(PlayerPrefTag::gameSparkActivated) == 1 && hooks.authorizePlayer) hooks.authorizePlayer();
}

void MainMenu::lateUpdate() {
  if (!coinsText) return;
  // Written only when the balance changed, so an idle menu builds no text.
  const int stored = engine().profile().getInt(PlayerPrefTag::totalCoins);
  // shownCoins_ starts at -1, so a balance of 0 is still written on the first frame.
  if (stored == shownCoins_) return;
  shownCoins_ = stored;
  coinsText->text = std::to_string(stored);
}

void MainMenu::enableCharacter() { show(charactersObject); }

void MainMenu::onPlayButton() {
  // Disabled first, so a second press during the one-second exit animation cannot queue another
  // changeScene.
  for (pc::Button* b : {offlineButton, friendsPlayButton, onlinePlayButton})
    if (b) b->interactable = false;
  buttonSound();
  if (GameManager::instance) GameManager::instance->isOnlineMode = false;
  if (auto* net = engine().service<MenuMultiplayer>()) net->disconnect();
  if (anim) anim->play("MainMenuAnimationBack");
  invoke("changeScene", 1.f);
}

void MainMenu::onPlayWithFriendsButton() {
  buttonSound();
  if (GameManager* gm = GameManager::instance) {
    gm->isMultiplayerGame = true;
    gm->isOnlineMode = false;
  }
  pc::ProfileStore& p = engine().profile();
  if (auto* net = engine().service<MenuMultiplayer>()) net->setNickName(p.getString(PlayerPrefTag::playerName));
  // The counter makes the sponsor panel come up on every second press: from 0 the first press
  // stores 1, the second finds 1, schedules the panel and stores 0. The advert follows 2 s after
  // the panel, about 2.5 s after that press.
  const int count = p.getInt(PlayerPrefTag::adsCountFriends);
  if (count == 1) {
    invoke("sponserPanel", 0.5f);
    p.setInt(PlayerPrefTag::adsCountFriends, 0);
  } else {
    p.setInt(PlayerPrefTag::adsCountFriends, count + 1);
  }
  show(lobbyUIObject);
}

void MainMenu::onBackButton() {
  buttonSound();
  if (GameManager::instance) GameManager::instance->isMultiplayerGame = false;
  show(lobbyUIObject, false);
}

void MainMenu::onSettingsButton() {
  buttonSound();
  show(settingsUIObject);
}

void MainMenu::onStoreButton() {
  buttonSound();
  show(storeUIObject);
}

void MainMenu::onEnterNameButton() {
  buttonSound();
  show(nameUIObject);
}

void MainMenu::onBadgesButton() {
  buttonSound();
  show(badgesUIObject);
}

void MainMenu::onAchievementButton() {
  buttonSound();
  show(achievementUIObject);
}

void MainMenu::onFBShareButton() {
  buttonSound();
  show(fbUIGameObject);
}

void MainMenu::onQuitButton() {
  buttonSound();
  show(quitUIObject);
}

void MainMenu::onLeaderboardButton() {
  buttonSound();
  show(leaderboardOptionUIObject);
}

void MainMenu::onLeaderboardEndlessButton() {
  buttonSound();
  // The panel opens before the scores are requested and does so even with no hook set.
  show(leaderboardUIObject);
  if (hooks.getLeaderboard) hooks.getLeaderboard();
}

void MainMenu::onLeaderboardMultiplayerButton() {
  buttonSound();
  show(leaderboardMultiplayerUIObject);
  if (hooks.getLeaderboardMultiplayer) hooks.getLeaderboardMultiplayer();
}

void MainMenu::onLeaderboardOptionBackButton() { show(leaderboardOptionUIObject, false); }

void MainMenu::onLeaderboardBackButton() {
  // Both boards are hidden because they share this back button; the option panel beneath is left
  // as it is.
  show(leaderboardUIObject, false);
  show(leaderboardMultiplayerUIObject, false);
}

void MainMenu::sponserPanel() {
  show(sponserPanelObject);
  invoke("showAd", 2.f);
}

void MainMenu::showAd() {
  if (hooks.showInterstitial) hooks.showInterstitial();
}

void MainMenu::changeScene() {
  show(loadingPanelObject);
  startCoroutine("loadingCoroutine", loadingCoroutine());
}

void MainMenu::showCount(int n) {
  if (playersJoinText) playersJoinText->text = "Chickens found: " + std::to_string(n);
}

// Runs the player count up while the loading panel is shown, then hands the last number to
// GameManager and leaves the scene. The waits add up to about 4 s: six steps of 0.4 s and 16
// increments of 0.1 s.
pc::Routine MainMenu::loadingCoroutine() {
  pc::Random& rnd = engine().random();
  int n = rnd.range(1, 4);
  showCount(n);
  // Stage k draws from its range, then counts up `increments` times, 0.1 s apart.
  struct Stage {
    float at;
    int lo, hi, increments;
  };
  static constexpr Stage kStages[] = {
      {0.4f, 10, 29, 3}, {0.8f, 30, 49, 2}, {1.2f, 50, 69, 5}, {1.6f, 70, 89, 4}, {2.0f, 90, 96, 2}};
  // A 32-bit counter: adding 0.4f five times gives exactly 0.4f, 0.8f, 1.2f, 1.6f and 2.0f.
  float stage = 0.f;
  for (int step = 0; step < 6; ++step) {
    stage += kCountStep;
    for (const Stage& s : kStages) {
      // Exact float comparison, so kCountStep and the `at` values must change together or stages
      // are skipped. The sixth step reaches about 2.4, matches no stage and only adds a final
      // wait.
      if (stage != s.at) continue;
      // Each stage draws afresh instead of continuing the last count: a draw of 15 in the first
      // stage shows 15, 16, 17, 18, and the next stage then starts from its own range.
      n = rnd.range(s.lo, s.hi);
      showCount(n);
      for (int i = 0; i < s.increments; ++i) {
        co_await pc::waitForSeconds(kCountTick);
        ++n;
        showCount(n);
      }
    }
    co_await pc::waitForSeconds(kCountStep);
  }
  // Stored before the scene ends, so the values are in place for whatever loads next. The total is
  // the last draw plus its two increments: 92 drawn gives 94.
  if (GameManager* gm = GameManager::instance) {
    gm->totalPlayers = n;
    gm->isMultiplayerGame = false;
  }
  if (SceneFader::instance) SceneFader::instance->EndScene(1);
}

}  // namespace game
