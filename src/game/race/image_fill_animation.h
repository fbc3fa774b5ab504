#pragma once
// Drives an image's fill from the animation state its animator plays: the power-up gauges
// drain from full to empty over the state's length.
#include <string>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

class ImageFillAnimation final : public pc::Behaviour {
 public:
  std::string state;  // the draining state ("FilledAnimation", "FilledAnimationShield")

  void awake() override {
    image_ = gameObject()->getComponent<pc::Image>();
    animator_ = gameObject()->getComponent<pc::Animator>();
  }
  void lateUpdate() override {
    if (!image_ || !animator_ || !animator_->enabled() || animator_->currentState() != state) return;
    image_->fillAmount = 1.f - pc::clamp01(animator_->normalizedTime());
  }
  std::string typeName() const override { return "ImageFillAnimation"; }

 private:
  pc::Image* image_ = nullptr;
  pc::Animator* animator_ = nullptr;
};

}  // namespace game
