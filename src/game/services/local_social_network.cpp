/*
 * Turns each social request into a question on a full-screen panel and the button pressed into the
 * result the caller expects. Log-in, share and invite all go through openScreen with a closure
 * taking true for accept; it waits in answer_ for a button, or is posted to the engine when the
 * answer was scripted. screen_ tells whether a panel is up, and the onHideUnity_ handler given to
 * init hears of panels opening and closing. The closures hold this object, so it has to outlive
 * pending answers.
 */
#include "game/services/local_social_network.h"

#include "engine/ui.h"
#include "game/art/mesh_names.h"

namespace game {

namespace {
// Equal anchors pin the child to one point of its parent, so `size` is its real size: anchor {0.5,
// 1} with pos {0, -80} hangs it 80 units below the top edge.
pc::GameObject* uiChild(pc::Engine& e, pc::Transform& parent, const char* name, pc::Vec2 anchor, pc::Vec2 pos,
                        pc::Vec2 size) {
  auto* o = e.createObject(name, &parent);
  auto* r = o->addComponent<pc::UiRect>();
  r->anchorMin = r->anchorMax = anchor;
  r->anchoredPosition = pos;
  r->sizeDelta = size;
  return o;
}
pc::Label* text(pc::GameObject* o, const std::string& s, float size) {
  auto* l = o->addComponent<pc::Label>();
  l->text = s;
  l->fontSize = size;
  return l;
}
}  // namespace

LocalSocialNetwork::LocalSocialNetwork(pc::Engine& engine, std::string localUser)
    : engine_(engine), user_(std::move(localUser)) {}

void LocalSocialNetwork::init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity) {
  onHideUnity_ = std::move(onHideUnity);
  // Set before the callback is posted, so isInitialized() is already true when the callback runs.
  initialized_ = true;
  if (onInitComplete) engine_.post(std::move(onInitComplete));
}

void LocalSocialNetwork::logInWithReadPermissions(const std::vector<std::string>& permissions,
                                                  std::function<void(const SocialLoginResult&)> done) {
  lastPermissions_ = permissions;
  openScreen("LOG IN", "Play as " + user_ + " on this machine?", "LOG IN", [this, permissions, done](bool accept) {
    SocialLoginResult r;
    if (accept) {
      loggedIn_ = true;
      r.loggedIn = true;
      r.userId = user_;
      r.permissions = permissions;
    }
    if (done) done(r);
  });
}

void LocalSocialNetwork::shareLink(const SocialShareContent& content,
                                   std::function<void(const SocialShareResult&)> done) {
  // Recorded before the answer is known, so lastShare() also holds a share that was then
  // cancelled.
  lastShare_ = content;
  openScreen("SHARE", content.title + "\n" + content.contentUrl, "COPY LINK", [this, content, done](bool accept) {
    SocialShareResult r;
    if (accept)
      engine_.setClipboard(content.contentUrl);
    else
      r.cancelled = true;
    if (done) done(r);
  });
}

void LocalSocialNetwork::appRequest(const std::string& message, const std::string&, const std::string& title) {
  openScreen(title, message, "COPY INVITE", [this, message](bool accept) {
    if (accept) engine_.setClipboard(message);
  });
}

void LocalSocialNetwork::openScreen(const std::string& title, const std::string& body, const std::string& acceptText,
                                    std::function<void(bool)> answer) {
  if (screen_) closeScreen();  // one screen at a time
  if (scripted_) {
    // Copied out before the reset, so one script answers one screen. No panel is built on this
    // path, and none is announced as covering the game.
    bool accept = *scripted_;
    scripted_.reset();
    // Answered at the next frame, as the SDK's screen would be.
    engine_.post([answer = std::move(answer), accept] { answer(accept); });
    return;
  }
  answer_ = std::move(answer);
  auto* root = engine_.createObject("LocalSocialScreen");
  root->dontDestroyOnLoad();
  root->addComponent<pc::Canvas>()->sortingOrder = 1900;
  auto* rr = root->addComponent<pc::UiRect>();
  rr->anchorMin = {0, 0};
  rr->anchorMax = {1, 1};
  rr->sizeDelta = {0, 0};
  root->addComponent<pc::Image>()->color = pc::Color{0.1f, 0.2f, 0.45f, 0.97f};
  auto& t = root->transform();
  auto* card = uiChild(engine_, t, "SocialCard", {0.5f, 0.5f}, {0, 0}, {860, 700});
  auto* img = card->addComponent<pc::Image>();
  img->sprite = art::sprite::kPanel;
  img->color = pc::Color::hex(0xf4f6fb);
  text(uiChild(engine_, card->transform(), "SocialTitle", {0.5f, 1}, {0, -80}, {800, 90}), title, 64)->color =
      pc::Color::hex(0x23408e);
  text(uiChild(engine_, card->transform(), "SocialText", {0.5f, 0.5f}, {0, 40}, {800, 220}), body, 38)->color =
      pc::Color::hex(0x222222);
  auto button = [&](const char* name, const std::string& label, float x, pc::Color c, bool accept) {
    auto* b = uiChild(engine_, card->transform(), name, {0.5f, 0}, {x, 110}, {340, 120});
    auto* bi = b->addComponent<pc::Image>();
    bi->sprite = art::sprite::kButton;
    bi->color = c;
    text(uiChild(engine_, b->transform(), "Text", {0.5f, 0.5f}, {0, 0}, {320, 100}), label, 40);
    // The listener outlives this call, so it captures `accept` by value. The answer is moved out
    // and the panel closed before it runs; in the other order, an answer that opens a second
    // screen would have that screen closed by this cleanup.
    b->addComponent<pc::Button>()->addListener([this, accept] {
      auto fn = std::move(answer_);
      closeScreen();
      if (fn) fn(accept);
    });
  };
  // Centres 380 apart with a width of 340 leave 40 units between the two buttons.
  button("SocialAcceptButton", acceptText, 190, pc::Color::hex(0x3b5bdb), true);
  button("SocialCancelButton", "CANCEL", -190, pc::Color::hex(0x868e96), false);
  screen_ = root;
  if (onHideUnity_) onHideUnity_(false);  // the game is covered
}

void LocalSocialNetwork::closeScreen() {
  if (auto* s = screen_.get()) engine_.destroy(s);
  // Cleared before the notice, so a handler that asks for screen() finds none.
  screen_.reset();
  if (onHideUnity_) onHideUnity_(true);
}

// The path repeats the object names given in openScreen and has to change with them. False when no
// panel is up, which includes a scripted answer still waiting for its frame.
bool LocalSocialNetwork::pressAccept() {
  auto* s = screen_.get();
  if (!s) return false;
  auto* b = s->transform().find("SocialCard/SocialAcceptButton");
  return b && b->gameObject()->getComponent<pc::Button>()->click();
}

bool LocalSocialNetwork::pressCancel() {
  auto* s = screen_.get();
  if (!s) return false;
  auto* b = s->transform().find("SocialCard/SocialCancelButton");
  return b && b->gameObject()->getComponent<pc::Button>()->click();
}

SocialNetwork& socialNetwork(pc::Engine& engine) {
  if (auto* s = engine.service<SocialNetwork>()) return *s;
  auto local = std::make_shared<LocalSocialNetwork>(engine);
  // One object under two types: the interface for the game, the concrete class for callers that
  // want its test controls.
  engine.setService<LocalSocialNetwork>(local);
  engine.setService<SocialNetwork>(std::shared_ptr<SocialNetwork>(local));
  return *local;
}

}  // namespace game
