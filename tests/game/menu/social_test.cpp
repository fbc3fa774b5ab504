// The social pop-up over the local social network: login, shares that pay, the covered game
// standing still, and the later button.
#include "menu_fixture.h"
#include "services/fb_login.h"
#include "services/local_social_network.h"

namespace game::testing {
namespace {

class SocialTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    e.profile().setString("PlayerName", "Henny");
    openMenu();
    click("FBShareButton");
    run(2);
    social = e.service<LocalSocialNetwork>();
    ASSERT_NE(social, nullptr);
  }
  LocalSocialNetwork* social = nullptr;
};

TEST_F(SocialTest, LoginScreenStandsTheGameStillAndEnablesSharing) {
  EXPECT_FALSE(button("FBShareLinkButton")->interactable);
  EXPECT_TRUE(click("FBLoginButton"));
  ASSERT_NE(social->screen(), nullptr);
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
  EXPECT_FALSE(click("FBShareLinkButton"));
}

TEST_F(SocialTest, TwoSharesPay2000AndCopyTheStoreLink) {
  click("FBLoginButton");
  social->pressAccept();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(click("FBShareLinkButton"));
    EXPECT_EQ(e.time().timeScale(), 0.f);
    EXPECT_TRUE(social->pressAccept());
  }
  EXPECT_EQ(pref("totalCoins"), 100 + 2000);
  EXPECT_EQ(text("MenuCoinsText"), "2100");
  EXPECT_EQ(e.clipboard(), "https://play.google.com/store/apps/details?id=com.plumecross.game");
  EXPECT_EQ(social->lastShare().title, "check it out!");
  EXPECT_EQ(social->lastShare().description, "tutorials");
  EXPECT_TRUE(shown("ShareReward"));
}

TEST_F(SocialTest, CancelledSharePaysNothing) {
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

}  // namespace
}  // namespace game::testing
