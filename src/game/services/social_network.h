#pragma once
// The social-network SDK as the game sees it: initialisation, app activation, login with read
// permissions, logout, link sharing and app requests. Answers arrive on the main thread.
#include <functional>
#include <string>
#include <vector>

namespace game {

struct SocialLoginResult {
  bool loggedIn = false;
  std::string userId;                    // the access token's user id
  std::vector<std::string> permissions;  // granted permissions
};

struct SocialShareContent {
  std::string contentUrl, title, description, pictureUrl;
};

struct SocialShareResult {
  bool cancelled = false;
  std::string error;  // empty on success
};

class SocialNetwork {
 public:
  virtual ~SocialNetwork() = default;
  virtual bool isInitialized() const = 0;
  // `onInitComplete` when initialisation ends; `onHideUnity(isGameShown)` whenever the SDK's
  // screens cover the game (false) or uncover it (true).
  virtual void init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideUnity) = 0;
  virtual void activateApp() = 0;
  virtual bool isLoggedIn() const = 0;
  virtual void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const SocialLoginResult&)> done) = 0;
  virtual void logOut() = 0;
  virtual void shareLink(const SocialShareContent& content, std::function<void(const SocialShareResult&)> done) = 0;
  virtual void appRequest(const std::string& message, const std::string& data, const std::string& title) = 0;
};

}  // namespace game
