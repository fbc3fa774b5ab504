#pragma once
// The social network kept on this machine: logging in asks the person on a screen of its own,
// sharing copies the store link to the clipboard (and reports success), an invitation copies
// its message. While one of its screens covers the game it says so, so the game can stand
// still. Tests can answer the screens without pressing their buttons.
#include <optional>
#include <string>

#include "engine/engine.h"
#include "game/services/social_network.h"

namespace game {

class LocalSocialNetwork final : public SocialNetwork {
 public:
  explicit LocalSocialNetwork(pc::Engine& engine, std::string localUser = "local-player");

  bool isInitialized() const override { return initialized_; }
  void init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity) override;
  void activateApp() override { ++activations_; }
  bool isLoggedIn() const override { return loggedIn_; }
  void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const SocialLoginResult&)> done) override;
  void logOut() override { loggedIn_ = false; }
  void shareLink(const SocialShareContent& content, std::function<void(const SocialShareResult&)> done) override;
  void appRequest(const std::string& message, const std::string& data, const std::string& title) override;

  // Test control: the next screen is answered at once (true = accept, false = cancel).
  void answerNextScreen(bool accept) { scripted_ = accept; }
  // The screen covering the game, if any, and pressing its buttons.
  pc::GameObject* screen() const { return screen_.get(); }
  bool pressAccept();
  bool pressCancel();
  int activations() const { return activations_; }
  const SocialShareContent& lastShare() const { return lastShare_; }
  const std::vector<std::string>& lastPermissions() const { return lastPermissions_; }

 private:
  void openScreen(const std::string& title, const std::string& text, const std::string& acceptText,
                  std::function<void(bool)> answer);
  void closeScreen();

  pc::Engine& engine_;
  std::string user_;
  bool initialized_ = false;
  bool loggedIn_ = false;
  int activations_ = 0;
  std::optional<bool> scripted_;
  std::function<void(bool)> onHideUnity_;
  std::function<void(bool)> answer_;
  pc::Ref<pc::GameObject> screen_;
  SocialShareContent lastShare_;
  std::vector<std::string> lastPermissions_;
};

// The social network the engine carries: one set by the app, or the local one.
SocialNetwork& socialNetwork(pc::Engine& engine);

}  // namespace game
