#pragma once
// The full-screen advert the local provider shows: a card with a close button, or a video
// that counts down and pays at its end. It stays across scene loads until closed.
#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class LocalAdvertView final : public pc::Behaviour {
 public:
  bool rewarded = false;
  float seconds = 5.f;    // length of the video
  float remaining = 0.f;  // countdown left
  bool paid = false;
  bool autoCloseAfterReward = false;
  bool closeAtOnce = false;
  pc::Label* countdownText = nullptr;
  pc::Image* progressImage = nullptr;
  pc::Button* closeButton = nullptr;
  std::function<void()> onReward;
  std::function<void()> onClosed;

  // Builds the advert's objects (a root object kept across loads) and returns its view.
  static LocalAdvertView* build(pc::Engine& engine, bool rewardedVideo, float seconds);
  void close();
  bool closed() const { return closed_; }

  void update() override;
  void onDestroy() override;
  std::string typeName() const override { return "LocalAdvertView"; }

 private:
  void releasePause();
  bool pausing_ = false;  // holds one of the engine's pauses until closed or removed
  bool closed_ = false;
  int shownSeconds_ = -1;  // the whole seconds the countdown text shows
};

}  // namespace game
