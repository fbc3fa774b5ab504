/*
 * Builds a full-screen advert from UI objects, pauses the game while it is up, and runs the
 * rewarded countdown. build() creates everything and returns the view, after which the caller sets
 * its flags and handlers. update() then counts down, pays once through onReward, and leaves the
 * advert open for its button unless a flag closes it. Each advert takes one engine pause, which
 * close() or onDestroy() gives back, whichever comes first.
 */
#include "game/services/local_advert_view.h"

#include <cmath>

#include "engine/engine.h"
#include "game/art/mesh_names.h"

namespace game {

namespace {
// Anchors from 0,0 to 1,1 with zero size stretch over the parent, as the root and background do.
// Equal anchors pin to one point, and size is then the full box, such as the card's 800 by 1000.
pc::UiRect* rectOf(pc::GameObject* o, pc::Vec2 aMin, pc::Vec2 aMax, pc::Vec2 pos, pc::Vec2 size) {
  auto* r = o->addComponent<pc::UiRect>();
  r->anchorMin = aMin;
  r->anchorMax = aMax;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  return r;
}

pc::Label* label(pc::Engine& e, pc::Transform& parent, const char* name, const std::string& text, float size,
                 pc::Vec2 anchor, pc::Vec2 pos, pc::Vec2 box) {
  auto* o = e.createObject(name, &parent);
  rectOf(o, anchor, anchor, pos, box);
  auto* l = o->addComponent<pc::Label>();
  l->text = text;
  l->fontSize = size;
  return l;
}
}  // namespace

LocalAdvertView* LocalAdvertView::build(pc::Engine& e, bool rewardedVideo, float seconds) {
  auto* root = e.createObject(rewardedVideo ? "LocalRewardedAdvert" : "LocalInterstitialAdvert");
  root->dontDestroyOnLoad();
  auto* canvas = root->addComponent<pc::Canvas>();
  canvas->sortingOrder = 2000;  // above the game and its fader, as an SDK's advert is
  rectOf(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});

  auto* shade = e.createObject("AdvertBackground", &root->transform());
  rectOf(shade, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  shade->addComponent<pc::Image>()->color = pc::Color{0.05f, 0.07f, 0.12f, 0.96f};

  auto* card = e.createObject("AdvertCard", &root->transform());
  rectOf(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 1000});
  auto* cardImg = card->addComponent<pc::Image>();
  cardImg->sprite = art::sprite::kPanel;
  cardImg->color = rewardedVideo ? pc::Color::hex(0xffb84d) : pc::Color::hex(0x7ed957);

  auto& ct = card->transform();
  label(e, ct, "AdvertSponsor", rewardedVideo ? "REWARDED VIDEO" : "SPONSORED", 40, {0.5f, 1}, {0, -70}, {800, 60});
  label(e, ct, "AdvertTitle", "PLUMECROSS", 96, {0.5f, 1}, {0, -180}, {760, 120});
  auto* pic = e.createObject("AdvertPicture", &ct);
  rectOf(pic, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80}, {360, 360});
  pic->addComponent<pc::Image>()->sprite = art::portrait(rewardedVideo ? 3 : 1);
  label(e, ct, "AdvertText",
        rewardedVideo ? "Ninety chickens. Endless roads. Only one crown."
                      : "Cross the road. Dodge the cars. Beat the flock!",
        40, {0.5f, 0.5f}, {0, -180}, {780, 120});

  auto* view = root->addComponent<LocalAdvertView>();
  // A full-screen advert holds the game still while it shows, as a phone's advert screen does.
  view->runsWhilePaused = true;
  e.pauseGame();
  // Marks that this view owes the engine one resume; releasePause() relies on it.
  view->pausing_ = true;
  view->rewarded = rewardedVideo;
  view->seconds = seconds;
  view->remaining = seconds;
  // An interstitial gets no countdown or bar, so both pointers stay null for it.
  if (rewardedVideo) {
    view->countdownText = label(e, ct, "AdvertCountdown", "", 48, {0.5f, 0}, {0, 230}, {780, 70});
    auto* bar = e.createObject("AdvertProgress", &ct);
    rectOf(bar, {0.5f, 0}, {0.5f, 0}, {0, 160}, {700, 28});
    view->progressImage = bar->addComponent<pc::Image>();
    view->progressImage->fillMethod = pc::Image::Fill::Horizontal;
    view->progressImage->fillAmount = 0;
  }
  auto* close = e.createObject("AdvertCloseButton", &ct);
  rectOf(close, {1, 1}, {1, 1}, {-70, -70}, {100, 100});
  close->addComponent<pc::Image>()->sprite = art::sprite::kClose;
  view->closeButton = close->addComponent<pc::Button>();
  // The listener holds a Ref, so a press after the view is gone does nothing.
  pc::Ref<LocalAdvertView> self(view);
  view->closeButton->addListener([self] {
    if (auto* v = self.get()) v->close();
  });
  view->update();  // first countdown text at once
  return view;
}

// The order of checks matters: a scripted early close comes before the countdown, so it never
// pays. Interstitials and videos already paid have nothing to count and wait for close().
void LocalAdvertView::update() {
  if (closed_) return;
  if (closeAtOnce) {
    close();
    return;
  }
  if (!rewarded || paid) return;
  // Unscaled time keeps the countdown independent of the game's time scale, as the game is paused
  // while the advert shows.
  remaining -= engine().time().unscaledDeltaTime();
  if (remaining <= 0) {
    remaining = 0;
    // Set before onReward, so an update reached from inside the handler cannot pay twice. The
    // reward comes before any automatic close, so onReward runs ahead of onClosed.
    paid = true;
    if (countdownText) countdownText->text = "Reward earned! Close to continue";
    if (progressImage) progressImage->fillAmount = 1;
    if (onReward) onReward();
    if (autoCloseAfterReward) close();
    return;
  }
  // The text changes once a second; the bar moves every frame.
  const int secondsLeft = static_cast<int>(std::ceil(remaining));
  // Rounding up shows 4.2 seconds left as 5 and exactly 4 as 4, so the text never reads 0 before
  // the reward. shownSeconds_ starts at -1, which makes the first text always get written.
  if (countdownText && secondsLeft != shownSeconds_) {
    shownSeconds_ = secondsLeft;
    countdownText->text = "Reward in " + std::to_string(secondsLeft) + " s";
  }
  // With 2 of 5 seconds left the bar stands at 0.6. The check on seconds avoids dividing by zero.
  if (progressImage && seconds > 0) progressImage->fillAmount = 1 - remaining / seconds;
}

// closed_ is set first, so a second close, even from within onClosed, does nothing. The pause is
// released before onClosed, so a handler that opens another advert starts with this one's pause
// already returned.
void LocalAdvertView::close() {
  if (closed_) return;
  closed_ = true;
  engine().destroy(gameObject());
  releasePause();
  if (onClosed) onClosed();
}

// Covers a view removed without close(): the pause is returned, but onClosed is not called.
void LocalAdvertView::onDestroy() { releasePause(); }

// Both close() and onDestroy() come through here; the flag makes sure the engine is resumed once
// for the one pause taken.
void LocalAdvertView::releasePause() {
  if (!pausing_) return;
  pausing_ = false;
  engine().resumeGame();
}

}  // namespace game
