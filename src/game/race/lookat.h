#pragma once
// Keeps its object turned to the race camera (name labels).
#include <cstdint>
#include <memory>

#include "engine/engine.h"
#include "game/shell/game_tags.h"

namespace game {

class Lookat final : public pc::Behaviour {
 public:
  void start() override {
    engine_ = &engine();
    camereObject = engine_->findWithTag(GameTags::camera);
  }
  void update() override {
    // Only a drawn picture shows which way a label faces, and nothing in the race reads it:
    // without a renderer (headless races, bots, tests) the labels are left as they are.
    if (!engine_->renderHook) return;
    if (!camereObject || !camereObject->alive()) return;
    pc::Vec3 target = cameraPosition();
    pc::Vec3 self = transform().position();
    // Facing is a function of the two positions: when neither moved there is nothing to turn.
    if (turned_ && target == lastTarget_ && self == lastSelf_) return;
    pc::Vec3 d = target - self;
    if (d.sqrLength() > 1e-12f) transform().setRotation(pc::Quat::lookRotation(d));
    lastTarget_ = target;
    lastSelf_ = self;
    turned_ = true;
  }
  std::string typeName() const override { return "Lookat"; }

 private:
  // The camera's position, read once per frame for all labels of the engine: during the
  // per-frame calls only the player's chicken (which carries the camera and is called before
  // any label) moves it.
  struct SharedCamera {
    const pc::GameObject* object = nullptr;
    uint64_t frame = 0;
    bool valid = false;
    pc::Vec3 position;
  };
  pc::Vec3 cameraPosition() {
    if (!shared_) {
      shared_ = engine().service<SharedCamera>();
      if (!shared_) {
        auto s = std::make_shared<SharedCamera>();
        shared_ = s.get();
        engine().setService<SharedCamera>(std::move(s));
      }
    }
    uint64_t frame = engine().time().frameCount();
    if (!shared_->valid || shared_->object != camereObject || shared_->frame != frame) {
      shared_->object = camereObject;
      shared_->frame = frame;
      shared_->position = camereObject->transform().position();
      shared_->valid = true;
    }
    return shared_->position;
  }
  pc::Engine* engine_ = nullptr;  // read without going through the object every frame
  SharedCamera* shared_ = nullptr;
  pc::GameObject* camereObject = nullptr;
  pc::Vec3 lastTarget_, lastSelf_;
  bool turned_ = false;
};

}  // namespace game
