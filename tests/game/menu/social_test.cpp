// The social pop-up over the local social network: login, shares that pay, the covered game
// standing still, and the later button.
#include "game/progression/fb_login.h"
#include "game/services/local_social_network.h"
#include "menu_fixture.h"

namespace game::test {
namespace {

// Each test begins with the social pop-up already open in the menu scene. Tests click buttons by
// name and play the player's part on the network's own screens through `social`.
class SocialTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    e.profile().setString("PlayerName", "Henny");
    openMenu();
    click("FBShareButton");
    run(2);
    social = e.service<LocalSocialNetwork>();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use `social`
    // without checking it again.
    ASSERT_NE(social, nullptr);
  }
  // Borrowed from the engine, which provides the service; the fixture never deletes it.
  LocalSocialNetwork* social = nullptr;
};

TEST_F(SocialTest, LoginScreenStandsTheGameStillAndEnablesSharing) {
  // Read before the login so that the same check at the end shows the login itself switched the
  // button on.
  EXPECT_FALSE(button("FBShareLinkButton")->interactable);
  EXPECT_TRUE(click("FBLoginButton"));
  ASSERT_NE(social->screen(), nullptr);
  // The time scale is 0 while the network's screen is up and returns to 1 once it is answered.
  EXPECT_EQ(e.time().timeScale(), 0.f);
  EXPECT_EQ(social->lastPermissions(), (std::vector<std::string>{"public_profile", "email", "user_friends"}));
  EXPECT_TRUE(social->pressAccept());
  EXPECT_EQ(e.time().timeScale(), 1.f);
  EXPECT_TRUE(button("FBShareLinkButton")->interactable);
}

TEST_F(SocialTest, CancelledLoginLeavesSharingOff) {
  click("FBLoginButton");
  EXPECT_TRUE(social->pressCancel());
  EXPECT_FALSE(button("FBShareLinkButton")->interactable);
  // click() reports false here because a button that is not interactable refuses the press.
  EXPECT_FALSE(click("FBShareLinkButton"));
}

TEST_F(SocialTest, TwoSharesPay2000AndCopyTheStoreLink) {
  click("FBLoginButton");
  social->pressAccept();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(click("FBShareLinkButton"));
    EXPECT_EQ(e.time().timeScale(), 0.f);
    EXPECT_TRUE(social->pressAccept());
    // Only the first reward pop-up is closed, since the second share needs its button uncovered.
    // The second stays open for the last check of the test.
    if (i == 0) {
      // The reward pop-up covers the social one until the player closes it.
      EXPECT_TRUE(click("ShareRewardOkButton"));
      runSeconds(0.45f);
    }
  }
  // The profile starts with 100 coins and each share adds 1000: 100 + 2 * 1000 = 2100.
  EXPECT_EQ(pref("totalCoins"), 100 + 2000);
  EXPECT_EQ(text("MenuCoinsText"), "2100");
  EXPECT_EQ(e.clipboard(), "https://play.google.com/store/apps/details?id=com.plumecross.game");
  EXPECT_EQ(social->lastShare().title, "check it out!");
  EXPECT_EQ(social->lastShare().description, "tutorials");
  EXPECT_TRUE(shown("ShareReward"));
}

TEST_F(SocialTest, CancelledSharePaysNothing) {
  // The answer is set before the click that opens the screen: accept for the login, then refuse
  // for the share. Each click gets one frame before the next step.
  social->answerNextScreen(true);
  click("FBLoginButton");
  run(1);
  social->answerNextScreen(false);
  click("FBShareLinkButton");
  run(1);
  EXPECT_EQ(pref("totalCoins"), 100);
}

TEST_F(SocialTest, LaterResetsTheOpeningCount) {
  EXPECT_TRUE(click("FBLaterButton"));
  EXPECT_EQ(pref("gamesCount"), 0);
}

// A social network whose initialisation never completes successfully.
class FailingSocialNetwork final : public SocialNetwork {
 public:
  bool isInitialized() const override { return false; }
  // Calls `done` although isInitialized() stays false, so the game hears that initialisation ended
  // and must still ask whether it worked.
  void init(std::function<void()> done, std::function<void(bool)>) override {
    if (done) done();
  }
  void activateApp() override { ++activations; }
  bool isLoggedIn() const override { return false; }
  void logInWithReadPermissions(const std::vector<std::string>&,
                                std::function<void(const SocialLoginResult&)> done) override {
    // Answers within the call itself with a default result, which the game is expected to log as a
    // cancelled login.
    if (done) done(SocialLoginResult{});
  }
  void logOut() override {}
  void shareLink(const SocialShareContent&, std::function<void(const SocialShareResult&)>) override { ++shares; }
  void appRequest(const std::string&, const std::string&, const std::string&) override {}
  int activations = 0, shares = 0;
};

TEST(SocialInit, AFailedInitialisationIsLoggedAndSharingStaysOff) {
  // Builds its own engine instead of using SocialTest, because the failing network has to be in
  // place before the scenes are registered and loaded.
  pc::Engine e;
  e.log().setLevel(pc::LogLevel::Off);
  // Capturing keeps the messages searchable even though the log level is Off.
  e.log().setCapture(true);
  auto failing = std::make_shared<FailingSocialNetwork>();
  // Registered under the interface type SocialNetwork; the test keeps its own pointer to read the
  // counters afterwards.
  e.setService<SocialNetwork>(failing);
  registerScenes(e);
  e.profile().setString("PlayerName", "Henny");
  e.loadSceneNow(0);
  e.frame(1 / 60.f);
  findObject(e, "FBShareButton", true)->getComponent<pc::Button>()->click();
  e.frame(1 / 60.f);
  EXPECT_TRUE(e.log().contains("coludn't initialized"));
  EXPECT_EQ(failing->activations, 0);
  findObject(e, "FBLoginButton", true)->getComponent<pc::Button>()->click();
  EXPECT_TRUE(e.log().contains("User cancelled login"));
  EXPECT_FALSE(findObject(e, "FBShareLinkButton", true)->getComponent<pc::Button>()->interactable);
  EXPECT_EQ(failing->shares, 0);
}

}  // namespace
}  // namespace game::test
