#pragma once
// A 1280x720 screen with one canvas of the same reference size (one unit is one pixel) and the
// engine's UI router: what the router's tests and the input translators' tests place their
// widgets on.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/ui_router.h"

namespace pc::test {

class UiCanvasFixture : public ::testing::Test {
 protected:
  static constexpr int W = 1280, H = 720;
  pc::Engine engine;
  pc::UiRouter* ui = nullptr;
  pc::GameObject* canvas = nullptr;
  void SetUp() override {
    engine.app().screenWidth = W;
    engine.app().screenHeight = H;
    ui = &pc::UiRouter::of(engine);
    canvas = engine.createObject("Canvas");
    canvas->addComponent<pc::Canvas>()->referenceResolution = {W, H};
  }
  // A widget of type T on an anchored box at `pos` (centred), on the canvas or under `parent`.
  template <class T>
  T* widget(const char* name, pc::Vec2 pos, pc::Vec2 size = {200, 80}, pc::Transform* parent = nullptr) {
    auto* o = engine.createObject(name, parent ? parent : &canvas->transform());
    auto* r = o->addComponent<pc::UiRect>();
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return o->addComponent<T>();
  }
};

}  // namespace pc::test
