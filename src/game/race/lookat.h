#pragma once
// Keeps its object turned to the race camera (name labels).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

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
    // without a renderer (headless races, bots, tests) the labels are left as they are. Then
    // one label (the first to be called) watches for drawing to start, and the others sleep
    // until it wakes them (before they are called in that frame: they come after it).
    Shared& sh = shared();
    if (!engine_->renderHook) {
      if (!sh.watcher) sh.watcher = this;
      if (sh.watcher != this) {
        setUpdateAsleep(true);
        sh.sleeping.push_back(this);
      }
      return;
    }
    if (sh.watcher == this) wakeAll(sh);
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
  // A watcher going away wakes the sleepers (the first of them watches next); a sleeper
  // switched off wakes, so that it is called again once it is switched on.
  void onDisable() override {
    if (!shared_) return;
    if (shared_->watcher == this) {
      shared_->watcher = nullptr;
      wakeAll(*shared_);
    }
    auto& z = shared_->sleeping;
    if (auto it = std::find(z.begin(), z.end(), this); it != z.end()) {
      z.erase(it);
      setUpdateAsleep(false);
    }
  }
  std::string typeName() const override { return "Lookat"; }

 private:
  // The camera's position, read once per frame for all labels of the engine: during the
  // per-frame calls only the player's chicken (which carries the camera and is called before
  // any label) moves it.
  struct Shared {
    const pc::GameObject* object = nullptr;
    uint64_t frame = 0;
    bool valid = false;
    pc::Vec3 position;
    Lookat* watcher = nullptr;      // the label that watches for drawing to start
    std::vector<Lookat*> sleeping;  // the labels it wakes then
  };
  Shared& shared() {
    if (!shared_) {
      shared_ = engine_->service<Shared>();
      if (!shared_) {
        auto s = std::make_shared<Shared>();
        shared_ = s.get();
        engine_->setService<Shared>(std::move(s));
      }
    }
    return *shared_;
  }
  static void wakeAll(Shared& sh) {
    std::vector<Lookat*> z;
    z.swap(sh.sleeping);
    for (Lookat* l : z) l->setUpdateAsleep(false);
  }
  pc::Vec3 cameraPosition() {
    shared();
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
  Shared* shared_ = nullptr;
  pc::GameObject* camereObject = nullptr;
  pc::Vec3 lastTarget_, lastSelf_;
  bool turned_ = false;
};

}  // namespace game
