/*
 * Connects the pop-up to the social network service, whose answers arrive through callbacks.
 * awake() fetches the service and initialises it if needed; until then social_ is null and the
 * login, logout, share and request calls do nothing. Login results go to AuthCallback(), which
 * sets whether the share button can be pressed, and share results go to ShareCallback(), which
 * pays the coins. Callbacks that need the pop-up hold a Ref and check it first, since the object
 * may be gone when they run.
 */
#include "game/progression/fb_login.h"

#include "engine/engine.h"
#include "game/services/local_social_network.h"
#include "game/shell/player_pref_tag.h"
#include "game/shell/settings.h"
#include "game/shell/sound_manager.h"

namespace game {

namespace {
constexpr const char* kTag = "FBLogin";
}

FBLogin::FBLogin() : Popup("FBAnimation", "FBAnimationBack") {
  exposeField("coinsText", coinsText);
  exposeField("shareButtonObject", shareButtonObject);
  exposeField("coinsAchievementUI", coinsAchievementUI);
  registerMethod("onLaterButton", [this] { onLaterButton(); });
}

// The pop-up's object is created hidden, so this runs the first time it is shown.
void FBLogin::awake() {
  social_ = &socialNetwork(engine());
  // The service can already be running when this object wakes; it is then only activated, and no
  // callbacks are registered a second time.
  if (social_->isInitialized()) {
    social_->activateApp();
    return;
  }
  pc::Ref<FBLogin> self(this);
  // Captured on its own so that the time-scale callback does not depend on the pop-up: the game
  // can resume even if this object was destroyed in the meantime.
  pc::Engine* e = &engine();
  SocialNetwork* social = social_;
  social_->init(
      [self, social] {
        auto* me = self.get();
        if (social->isInitialized())
          social->activateApp();
        else if (me)
          me->engine().log().error(kTag, "coludn't initialized");
      },
      // The SDK's screens stand the game still while they cover it.
      [e](bool isGameShown) { e->time().setTimeScale(isGameShown ? 1.f : 0.f); });
}

void FBLogin::setSharePressable(bool on) {
  if (!shareButtonObject) return;
  if (auto* b = shareButtonObject->getComponent<pc::Button>()) b->interactable = on;
}

void FBLogin::facebookLogin() {
  if (!social_) return;
  pc::Ref<FBLogin> self(this);
  // The answer is dropped when the pop-up no longer exists.
  social_->logInWithReadPermissions({"public_profile", "email", "user_friends"}, [self](const SocialLoginResult& r) {
    if (auto* me = self.get()) me->AuthCallback(r);
  });
}

void FBLogin::AuthCallback(const SocialLoginResult& result) {
  pc::Log& log = engine().log();
  if (result.loggedIn) {
    log.info(kTag, result.userId);
    setSharePressable(true);
    for (const std::string& perm : result.permissions) log.info(kTag, perm);
  } else {
    log.info(kTag, "User cancelled login");
    // Taken for every result that is not a login, so a failed attempt also blocks a button enabled
    // earlier.
    setSharePressable(false);
  }
}

void FBLogin::facebookLogout() {
  if (social_) social_->logOut();
}

void FBLogin::facebookShare() {
  // Sharing needs a login; without one the call ends silently and no coins are paid.
  if (!social_ || !social_->isLoggedIn()) return;
  Settings& s = settings(engine());
  SocialShareContent c{s.get(setting::storeLink), "check it out!", "tutorials", s.get(setting::sharePictureLink)};
  pc::Ref<FBLogin> self(this);
  social_->shareLink(c, [self](const SocialShareResult& r) {
    if (auto* me = self.get()) me->ShareCallback(r);
  });
}

void FBLogin::ShareCallback(const SocialShareResult& result) {
  // Either sign of failure ends here, before the sound, the coin display and the payment.
  if (result.cancelled || !result.error.empty()) {
    engine().log().info(kTag, "ShareLink Error: " + result.error);
    return;
  }
  engine().log().info(kTag, "ShareLink success!");
  if (SoundManager::instance) SoundManager::instance->playAchievementSound();
  if (coinsAchievementUI) coinsAchievementUI->setActive(true);
  pc::ProfileStore& p = engine().profile();
  p.setInt(PlayerPrefTag::totalCoins, p.getInt(PlayerPrefTag::totalCoins) + kShareReward);
  // Read back after the write so the label shows the stored balance: 500 coins become 1500.
  coins = p.getInt(PlayerPrefTag::totalCoins);
  if (coinsText) coinsText->text = std::to_string(coins);
}

void FBLogin::fbRequest() {
  if (social_) social_->appRequest("come and play ", "", "plumecross game");
}

void FBLogin::onLaterButton() {
  // Dismissing the pop-up this way also restarts the stored games count from zero; closePopup()
  // alone would be called without that write.
  engine().profile().setInt(PlayerPrefTag::gamesCount, 0);
  closePopup();
}

}  // namespace game
