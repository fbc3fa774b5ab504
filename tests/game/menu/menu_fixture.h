#pragma once
// A menu scene on a fresh in-memory profile, driven through its buttons.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/audio.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/ui_router.h"
#include "game/scenes/scenes.h"
#include "game/services/local_ad_provider.h"
#include "game/shell/game_manager.h"
#include "game/shell/object_lookup.h"

namespace game::test {

class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setCapture(true);
    e.log().setLevel(pc::LogLevel::Off);
    ads = &localAdProvider(e);
    registerScenes(e);
  }
  // Opens the menu (first opening of a fresh profile unless the test wrote keys first).
  void openMenu() {
    e.loadSceneNow(0);
    run(2);
  }
  // The menu scene again, as the race's home button loads it.
  void reopenMenu() {
    e.loadScene(0);
    run(2);
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) e.frame(1 / 60.f);
  }
  void runSeconds(float s) { run(static_cast<int>(s * 60.f + 0.5f)); }

  pc::GameObject* obj(const std::string& name) {
    pc::GameObject* g = findObject(e, name, false);
    EXPECT_NE(g, nullptr) << name;
    return g;
  }
  bool shown(const std::string& name) {
    pc::GameObject* g = findObject(e, name, false);
    return g && g->activeInHierarchy();
  }
  pc::Button* button(const std::string& name) {
    pc::GameObject* g = obj(name);
    return g ? g->getComponent<pc::Button>() : nullptr;
  }
  // Taps a shown, pressable button as a person would, at the centre of its box on screen
  // through the engine's UI router; false (with the reason in lastRefusal) when a player
  // could not press it there.
  bool click(const std::string& name) {
    lastRefusal.clear();
    pc::GameObject* g = obj(name);
    if (g && pc::UiRouter::of(e).click(e, *g, lastRefusal)) return true;
    std::fprintf(stderr, "click %s refused: %s\n", name.c_str(), lastRefusal.c_str());
    return false;
  }
  std::string lastRefusal;
  std::string text(const std::string& name) {
    pc::GameObject* g = obj(name);
    auto* l = g ? g->getComponent<pc::Label>() : nullptr;
    return l ? l->text : "<no label>";
  }
  int pref(const std::string& key) { return e.profile().getInt(key); }
  pc::RecordingAudio& audio() { return *static_cast<pc::RecordingAudio*>(e.audio()); }
  size_t sounds(const char* clip) { return audio().find(pc::RecordingAudio::Kind::OneShot, clip).size(); }
  template <class T>
  T* component() {
    return e.findObjectOfType<T>(true);
  }
  GameManager& gm() { return *GameManager::instance; }

  pc::Engine e;
  LocalAdProvider* ads = nullptr;
};

}  // namespace game::test
