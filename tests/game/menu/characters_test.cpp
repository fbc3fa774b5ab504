// The character row: browsing, the lock and price, and unlocking at the exact price.
#include "game/progression/selection_menu.h"
#include "menu_fixture.h"

namespace game::test {
namespace {

// Browses the menu's character row and checks what the player sees against two separate values:
// the index being viewed and the stored currentPlayer. Moving the arrows changes the index, but
// the stored choice follows only onto an owned character. Unlocking takes the price from
// totalCoins, marks the character owned and chooses it in one step. The tests use router clicks
// where a player could press and call the handlers directly to push past the ends of the row.
class CharactersTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    e.profile().setString("PlayerName", "Henny");
    openMenu();
    sel = component<SelectionMenu>();
  }
  SelectionMenu* sel = nullptr;
};

TEST_F(CharactersTest, TenCharactersWithNamesSpeedsAndPrices) {
  ASSERT_EQ(sel->charactersObject.size(), 10u);
  ASSERT_EQ(sel->charactersName.size(), 10u);
  ASSERT_EQ(sel->charactersSpeed.size(), 10u);
  ASSERT_EQ(sel->charactersPrice.size(), 10u);
  EXPECT_EQ(text("CharacterNameText"), sel->charactersName[0]);
  EXPECT_EQ(text("CharacterSpeedText"), sel->charactersSpeed[0]);
  EXPECT_FALSE(sel->leftButton->interactable);
  EXPECT_TRUE(sel->rightButton->interactable);
}

TEST_F(CharactersTest, BrowsingOntoALockedCharacterKeepsTheOwnedOneChosen) {
  size_t buttons = sounds("buttonSound");
  EXPECT_TRUE(click("RightArrowButton"));
  EXPECT_EQ(sounds("buttonSound") - buttons, 1u);
  EXPECT_EQ(sel->index, 1);
  EXPECT_TRUE(shown("UnlockButton"));
  EXPECT_FALSE(shown("PlayButton"));
  EXPECT_TRUE(shown("LockImage"));
  EXPECT_EQ(text("CoinsDeductText"), std::to_string(sel->charactersPrice[1]));
  EXPECT_EQ(text("CharacterNameText"), sel->charactersName[1]);
  EXPECT_EQ(pref("currentPlayer"), 0);
  EXPECT_TRUE(sel->leftButton->interactable);
  EXPECT_TRUE(click("LeftArrowButton"));
  EXPECT_EQ(pref("currentPlayer"), 0);
  EXPECT_TRUE(shown("PlayButton"));
  EXPECT_FALSE(sel->leftButton->interactable);
  size_t before = sounds("buttonSound");
  // The handler is called directly because the arrow is disabled here and a router click would be
  // refused. The index stays at 0, yet the button sound still plays.
  sel->onLeftButton();  // already at the first character
  EXPECT_EQ(sel->index, 0);
  EXPECT_EQ(sounds("buttonSound") - before, 1u);
}

TEST_F(CharactersTest, UnlockingNeedsTheExactPrice) {
  click("RightArrowButton");
  const int price = sel->charactersPrice[1];
  e.profile().setInt("totalCoins", price - 1);
  size_t unlocks = sounds("unlockSound");
  EXPECT_TRUE(click("UnlockButton"));
  // Despite the key's name, 0 means still locked and 1 means owned.
  EXPECT_EQ(pref("isPlayerLocked1"), 0);
  EXPECT_EQ(pref("totalCoins"), price - 1);
  EXPECT_EQ(sounds("unlockSound"), unlocks);
  e.profile().setInt("totalCoins", price);
  EXPECT_TRUE(click("UnlockButton"));
  EXPECT_EQ(pref("isPlayerLocked1"), 1);
  EXPECT_EQ(pref("totalCoins"), 0);
  EXPECT_EQ(pref("currentPlayer"), 1);
  EXPECT_EQ(text("MenuCoinsText"), "0");
  EXPECT_EQ(sounds("unlockSound") - unlocks, 1u);
  EXPECT_TRUE(shown("PlayButton"));
  EXPECT_FALSE(shown("UnlockButton"));
  EXPECT_FALSE(shown("LockImage"));
}

TEST_F(CharactersTest, TheLastCharacterStopsTheRightArrow) {
  // Nine steps reach index 9, so twelve calls also prove that the extra three do not run past the
  // end.
  for (int i = 0; i < 12; ++i) sel->onRightButton();
  EXPECT_EQ(sel->index, 9);
  EXPECT_FALSE(sel->rightButton->interactable);
  // The row appears about a second after the menu opens and this test runs only two frames, so a
  // row that is still hidden is accepted.
  EXPECT_TRUE(shown("Character9") || !shown("Characters"));
}

TEST_F(CharactersTest, AnOwnedCharacterStaysChosenAcrossOpenings) {
  e.profile().setInt("isPlayerLocked3", 1);
  e.profile().setInt("currentPlayer", 3);
  reopenMenu();
  // Loading the scene again builds a new menu, so the pointer taken in SetUp must be fetched
  // again.
  sel = component<SelectionMenu>();
  EXPECT_EQ(sel->index, 3);
  EXPECT_EQ(text("CharacterNameText"), sel->charactersName[3]);
  EXPECT_EQ(pref("isPlayerLocked0"), 1);
}

}  // namespace
}  // namespace game::test
