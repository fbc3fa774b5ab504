// The small pop-ups of the menu: settings, quit, name, rate-us and its reward, the social
// pop-up and its reward, and the sponsor panel.
#include "game/art/mesh_names.h"
#include "game/progression/fb_login.h"
#include "game/progression/name_ui.h"
#include "game/progression/quit_ui.h"
#include "game/progression/rate_us.h"
#include "game/progression/reward_ui.h"
#include "game/progression/settings_ui.h"
#include "game/scenes/menu_parts.h"
#include "game/scenes/menu_tuning.h"
#include "game/scenes/menu_widgets.h"

namespace game::menu {

namespace {
// Builds the menu's small pop-ups and the sponsor panel, one function each. The pop-up builders
// share a pattern: a frame is made together with its component, the controls are placed in the
// frame's content, their callbacks call the component, and the frame's root is stored for whoever
// opens it. The coins and name labels are borrowed from the MainMenu, so those must be set before
// these builders run. The two coin rewards come from one shared function, and their roots go to
// the component that grants the reward rather than to the MainMenu.
pc::GameObject* rewardPopup(pc::Engine& e, pc::Transform& canvas, const char* name, const char* amount,
                            pc::Label** amountOut) {
  PopupFrame f;
  auto* ui = popup<RewardUI>(e, canvas, name, "REWARD!", {760, 600}, &f);
  image(node(e, f.content(), "CoinIcon", at(0.5f, 0.5f), {0, 70}, {150, 150}), art::sprite::kCoin);
  auto* l = label(e, f.content(), "RewardCoinsText", amount, 56, at(0.5f, 0.5f), {0, -60}, {680, 80}, colors::accent());
  if (amountOut) *amountOut = l;
  ui->backButton = button(e, f.content(), std::string(name) + "OkButton", "OK", at(0.5f, 0), {0, 80}, {300, 110},
                          colors::accent(), [ui] { ui->onHomeButton(); });
  return f.root;
}

// The component gets both sprites for each switch as well as the two icon images, which is what it
// needs to swap a picture when sound or music is toggled.
void buildSettings(MenuRefs& m) {
  PopupFrame f;
  auto* ui = popup<SettingsUI>(m.e, m.canvas, "SettingsUI", "SETTINGS", {800, 640}, &f);
  ui->soundOnSprite = art::sprite::kSoundOn;
  ui->soundOffSprite = art::sprite::kSoundOff;
  ui->musicOnSprite = art::sprite::kMusicOn;
  ui->musicOffSprite = art::sprite::kMusicOff;
  auto* sound = button(
      m.e, f.content(), "SoundButton", "", at(0.5f, 0.5f), {-150, 20}, {200, 200}, colors::blue(),
      [ui] { ui->onSoundButton(); }, art::sprite::kSoundOn);
  // Looks up the child named "Icon" inside the button. The result is used without a check, so the
  // button has to be created with a sprite, and a renamed child would break this line.
  ui->soundImage = sound->gameObject()->transform().find("Icon")->gameObject()->getComponent<pc::Image>();
  label(m.e, f.content(), "SoundLabel", "SOUND", 36, at(0.5f, 0.5f), {-150, -120}, {240, 50});
  auto* music = button(
      m.e, f.content(), "MusicButton", "", at(0.5f, 0.5f), {150, 20}, {200, 200}, colors::blue(),
      [ui] { ui->onMusicButton(); }, art::sprite::kMusicOn);
  ui->musicImage = music->gameObject()->transform().find("Icon")->gameObject()->getComponent<pc::Image>();
  label(m.e, f.content(), "MusicLabel", "MUSIC", 36, at(0.5f, 0.5f), {150, -120}, {240, 50});
  ui->backButton = button(
      m.e, f.content(), "SettingsHomeButton", "", at(1, 1), {-70, -70}, {100, 100}, colors::bad(),
      [ui] { ui->onHomeButton(); }, art::sprite::kClose);
  m.mainMenu.settingsUIObject = f.root;
}

void buildQuit(MenuRefs& m) {
  PopupFrame f;
  auto* ui = popup<QuitUI>(m.e, m.canvas, "QuitUI", "QUIT", {760, 520}, &f);
  label(m.e, f.content(), "Question", "Leave the flock already?", 44, at(0.5f, 0.5f), {0, 40}, {680, 80});
  button(m.e, f.content(), "QuitYesButton", "YES", at(0.5f, 0), {-170, 90}, {280, 110}, colors::bad(),
         [ui] { ui->onYesButton(); });
  // NO doubles as the pop-up's back button, so going back means staying in the game.
  ui->backButton = button(m.e, f.content(), "QuitNoButton", "NO", at(0.5f, 0), {170, 90}, {280, 110}, colors::good(),
                          [ui] { ui->onNoButton(); });
  m.mainMenu.quitUIObject = f.root;
}

// The text reaches the component through the field's change callback, and SAVE calls the
// component, which holds the field, the button and the menu's name label.
void buildName(MenuRefs& m) {
  PopupFrame f;
  auto* ui = popup<NameUI>(m.e, m.canvas, "NameUI", "YOUR NAME", {800, 560}, &f);
  auto* fieldObj = node(m.e, f.content(), "NameInput", at(0.5f, 0.5f), {0, 30}, {620, 110});
  image(fieldObj, art::sprite::kButton, pc::Color::hex(0xf4f6fb));
  auto* field = fieldObj->addComponent<pc::InputField>();
  field->placeholder = kNamePlaceholder;
  field->characterLimit = 16;
  // Added to the field's list of listeners, so the component hears of every change to the text and
  // not just the final one.
  field->onValueChanged.push_back([ui](const std::string& s) { ui->onValueChange(s); });
  ui->playerNameText = field;
  ui->saveButton = button(m.e, f.content(), "NameSaveButton", "SAVE", at(0.5f, 0), {0, 90}, {300, 110}, colors::good(),
                          [ui] { ui->onSaveButton(); });
  // Nothing has been typed yet, so saving starts out blocked.
  ui->saveButton->interactable = false;
  ui->backButton = button(
      m.e, f.content(), "NameCloseButton", "", at(1, 1), {-70, -70}, {100, 100}, colors::bad(),
      [ui] { ui->onCloseButton(); }, art::sprite::kClose);
  // This is the main menu's own label and not a copy, so the menu can show a new name without
  // being rebuilt.
  ui->playerName = m.mainMenu.playerNameText;
  m.mainMenu.nameUIObject = f.root;
}

void buildRateUs(MenuRefs& m) {
  PopupFrame f;
  auto* ui = popup<RateUs>(m.e, m.canvas, "RateUs", "RATE US", {800, 600}, &f);
  label(m.e, f.content(), "Question", "Enjoying the race? Rate us and get 1500 coins!", 38, at(0.5f, 0.5f), {0, 60},
        {720, 120});
  // The two buttons are 280 wide with centres at -170 and 170, which leaves 60 between them.
  button(
      m.e, f.content(), "RateUsButton", "RATE", at(0.5f, 0), {-170, 90}, {280, 110}, colors::good(),
      [ui] { ui->onRateUsButton(); }, art::sprite::kStar);
  ui->backButton = button(m.e, f.content(), "RateUsLaterButton", "LATER", at(0.5f, 0), {170, 90}, {280, 110},
                          colors::grey(), [ui] { ui->onLaterButton(); });
  // Points at the menu's coin label, so a changed balance can be shown there directly.
  ui->coinsText = m.mainMenu.coinsText;
  m.mainMenu.rateusUIObject = f.root;
  // A second pop-up next to this one. Its amount label is passed back into rewardCoinsText, so the
  // component can change the text; "1500 COINS" is only what it says at first and should agree
  // with the question above.
  ui->achievementObject = rewardPopup(m.e, m.canvas, "RateUsReward", "1500 COINS", &ui->rewardCoinsText);
}

void buildSocial(MenuRefs& m) {
  PopupFrame f;
  auto* ui = popup<FBLogin>(m.e, m.canvas, "FBLogin", "SHARE & INVITE", {800, 900}, &f);
  auto& t = f.content();
  label(m.e, t, "Pitch", "Share the game and get 1000 coins every time!", 36, at(0.5f, 1), {0, -170}, {720, 100});
  button(m.e, t, "FBLoginButton", "LOG IN", at(0.5f, 1), {-160, -320}, {290, 110}, colors::blue(),
         [ui] { ui->facebookLogin(); });
  button(m.e, t, "FBLogoutButton", "LOG OUT", at(0.5f, 1), {160, -320}, {290, 110}, colors::grey(),
         [ui] { ui->facebookLogout(); });
  auto* share = button(
      m.e, t, "FBShareLinkButton", "SHARE", at(0.5f, 1), {0, -470}, {420, 120}, colors::good(),
      [ui] { ui->facebookShare(); }, art::sprite::kShare);
  share->interactable = false;  // pressable once logged in
  // The component gets the button's game object and not the button, so it has to fetch the button
  // from it to make it pressable.
  ui->shareButtonObject = share->gameObject();
  button(
      m.e, t, "FBInviteButton", "INVITE", at(0.5f, 1), {0, -610}, {420, 110}, colors::blue(), [ui] { ui->fbRequest(); },
      art::sprite::kFriends);
  ui->backButton = button(m.e, t, "FBLaterButton", "LATER", at(0.5f, 0), {0, 80}, {300, 100}, colors::grey(),
                          [ui] { ui->onLaterButton(); });
  ui->coinsText = m.mainMenu.coinsText;
  m.mainMenu.fbUIGameObject = f.root;
  // The null means that the amount label is not wanted back, so this text stays as written here.
  ui->coinsAchievementUI = rewardPopup(m.e, m.canvas, "ShareReward", "1000 COINS", nullptr);
}

// A plain full-screen panel without a pop-up frame or a component. CONTINUE simply switches the
// panel off, and the MainMenu holds the pointer for showing it again.
void buildSponsor(MenuRefs& m) {
  auto* panel = node(m.e, m.canvas, "SponserPanel", fill(), {0, 0}, {0, 0});
  image(panel, "", pc::Color::hex(0x1d1d24, 0.9f));
  label(m.e, panel->transform(), "SponsorTitle", "A WORD FROM OUR SPONSOR", 56, at(0.5f, 0.5f), {0, 80}, {1000, 90},
        colors::accent());
  label(m.e, panel->transform(), "SponsorText", "The race goes on right after this break.", 36, at(0.5f, 0.5f),
        {0, -10}, {1000, 60});
  button(m.e, panel->transform(), "SponsorContinueButton", "CONTINUE", at(0.5f, 0.5f), {0, -140}, {360, 110},
         colors::good(), [panel] { panel->setActive(false); });
  // Hidden at the start, because it would otherwise cover the whole menu.
  panel->setActive(false);
  m.mainMenu.sponserPanelObject = panel;
}
}  // namespace

// Each call builds its own pop-up and uses nothing from the others; what they share is the
// MainMenu, whose coin and name labels must already be in place.
void buildSmallPopups(MenuRefs& m) {
  buildSettings(m);
  buildQuit(m);
  buildSocial(m);
  buildRateUs(m);
  buildName(m);
  buildSponsor(m);
}

}  // namespace game::menu
