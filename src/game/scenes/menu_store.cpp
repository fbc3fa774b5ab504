// The store pop-up and its two advert notices.
#include "game/art/mesh_names.h"
#include "game/progression/loading_ad_ui.h"
#include "game/progression/store_ui.h"
#include "game/scenes/menu_parts.h"
#include "game/scenes/menu_widgets.h"

namespace game::menu {

namespace {
// Builds one hidden notice with a text, a video icon and an OK button, and returns its behaviour.
// The frame is fetched separately through f, because popup() returns just the behaviour while the
// widgets belong on the panel.
LoadingAdUI* advertNotice(pc::Engine& e, pc::Transform& canvas, const char* name, const char* title, const char* text) {
  PopupFrame f;
  auto* ui = popup<LoadingAdUI>(e, canvas, name, title, {760, 520}, &f);
  label(e, f.content(), "Text", text, 40, at(0.5f, 0.5f), {0, 20}, {680, 160});
  image(node(e, f.content(), "VideoIcon", at(0.5f, 0.5f), {0, 130}, {90, 90}), art::sprite::kVideo);
  // The button's name is derived from the notice's, giving "AdLoadingWaitingOkButton" and
  // "AdLoadingFailedOkButton", so the two can be told apart when looked up by name.
  ui->backButton = button(e, f.content(), std::string(name) + "OkButton", "OK", at(0.5f, 0), {0, 90}, {300, 110},
                          colors::accent(), [ui] { ui->onHomeButton(); });
  return ui;
}

// Builds one card of the shop. The stock label is handed back through a reference to a pointer,
// which lets the caller pass a slot of StoreUI's array and have it filled in place.
void powerupCard(pc::Engine& e, pc::Transform& panel, const char* name, const char* icon, const char* title, float x,
                 pc::Label*& stock, std::function<void()> buy) {
  auto* card = node(e, panel, name, at(0.5f, 0.5f), {x, 80}, {420, 420});
  image(card, art::sprite::kPanel, pc::Color::hex(0x3d405b));
  auto& t = card->transform();
  image(node(e, t, "Icon", at(0.5f, 1), {0, -110}, {150, 150}), icon);
  label(e, t, "Name", title, 44, at(0.5f, 1), {0, -220}, {380, 60}, colors::accent());
  stock = label(e, t, "Stock", "0", 40, at(0.5f, 1), {0, -275}, {380, 50});
  // The caption is plain text and has no link to what the buy callback charges, so a change of
  // price has to be made in both places.
  button(e, t, std::string(name) + "BuyButton", "BUY 1000", at(0.5f, 0), {0, 70}, {340, 100}, colors::good(),
         std::move(buy), art::sprite::kCoin);
}
}  // namespace

// Builds the store first and its two advert notices after it, so the notices are later children of
// the canvas and appear over the open store.
void buildStore(MenuRefs& m) {
  PopupFrame f;
  auto* store = popup<StoreUI>(m.e, m.canvas, "StoreUI", "STORE", {1000, 1000}, &f);
  auto& t = f.content();
  auto* coinRow = node(m.e, t, "CoinsRow", at(0.5f, 1), {0, -160}, {400, 80});
  image(node(m.e, coinRow->transform(), "CoinIcon", at(0, 0.5f), {40, 0}, {70, 70}), art::sprite::kCoin);
  store->coinsText = label(m.e, coinRow->transform(), "CoinsText", "0", 52, at(0.5f, 0.5f), {30, 0}, {300, 80});
  // The cards sit at x -230 and 230 and are 420 wide, which leaves a gap of 40 between them. Slot
  // 0 of each stock array is the number on the card; slot 1 is filled further down.
  powerupCard(m.e, t, "SpeedCard", art::sprite::kSpeed, "SPEED", -230, store->speedPowerupText[0],
              [store] { store->onSpeedPowerupButton(); });
  powerupCard(m.e, t, "ShieldCard", art::sprite::kShield, "SHIELD", 230, store->shieldPowerupText[0],
              [store] { store->onShieldPowerupButton(); });

  label(m.e, t, "FreeTitle", "WATCH A VIDEO", 40, at(0.5f, 0), {0, 320}, {900, 60}, colors::accent());
  // The three video buttons are 280 wide and 300 apart, so 20 remains between them. As with the
  // price, "+250" and "+1" are captions; the reward itself is up to the StoreUI method that is
  // called.
  button(
      m.e, t, "CoinsVideoButton", "+250", at(0.5f, 0), {-300, 230}, {280, 110}, colors::blue(),
      [store] { store->watchVideoCoins(); }, art::sprite::kCoin);
  button(
      m.e, t, "ShieldVideoButton", "+1", at(0.5f, 0), {0, 230}, {280, 110}, colors::blue(),
      [store] { store->onShieldVideoButton(); }, art::sprite::kShield);
  button(
      m.e, t, "SpeedVideoButton", "+1", at(0.5f, 0), {300, 230}, {280, 110}, colors::blue(),
      [store] { store->onSpeedVideoButton(); }, art::sprite::kSpeed);

  // The second place of each stock: the summary line at the bottom.
  auto* summary = node(m.e, t, "StockSummary", at(0.5f, 0), {0, 100}, {900, 70});
  label(m.e, summary->transform(), "SpeedLabel", "SPEED", 36, at(0.5f, 0.5f), {-300, 0}, {200, 60});
  // Fills the second slot, so both entries of the array point at a label before the store is used.
  store->speedPowerupText[1] =
      label(m.e, summary->transform(), "SpeedCount", "0", 40, at(0.5f, 0.5f), {-160, 0}, {100, 60});
  label(m.e, summary->transform(), "ShieldLabel", "SHIELD", 36, at(0.5f, 0.5f), {120, 0}, {200, 60});
  store->shieldPowerupText[1] =
      label(m.e, summary->transform(), "ShieldCount", "0", 40, at(0.5f, 0.5f), {270, 0}, {100, 60});

  store->backButton = button(
      m.e, t, "StoreHomeButton", "", at(1, 1), {-70, -70}, {100, 100}, colors::bad(),
      [store] { store->onHomeButton(); }, art::sprite::kClose);
  // Gives the main menu the hidden root, not the panel, so that switching it also switches the
  // dimmed backdrop.
  m.mainMenu.storeUIObject = f.root;

  // popup() puts the behaviour on the frame's root, so gameObject() here is the whole notice
  // including its backdrop.
  store->adLoadingWaitingObject =
      advertNotice(m.e, m.canvas, "AdLoadingWaiting", "PLEASE WAIT", "Loading a video for you...")->gameObject();
  store->adLoadingFailedObject = advertNotice(m.e, m.canvas, "AdLoadingFailed", "SORRY",
                                              "No video is available right now.\nPlease try again later.")
                                     ->gameObject();
}

}  // namespace game::menu
