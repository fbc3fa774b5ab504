// Runs under node after the browser toolchain build: a few frames of the engine with a routine,
// a call by name and a trigger contact, checked without a test framework.
#include <cstdio>
#include <cstdlib>

#include "engine/components.h"
#include "engine/engine.h"
#ifdef PLUMECROSS_HAVE_GAME
#include "game/scenes/bootstrap.h"
#endif

namespace {
int failures = 0;
void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  }
}

struct Probe : pc::Behaviour {
  int invoked = 0, routineSteps = 0, triggers = 0;
  void awake() override {
    registerMethod("ping", [this] { ++invoked; });
  }
  void start() override {
    invoke("ping", 0.1f);
    startCoroutine("count", count());
  }
  pc::Routine count() {
    for (int i = 0; i < 3; ++i) {
      ++routineSteps;
      co_await pc::nextFrame();
    }
  }
  void onTriggerEnter(pc::Collider&) override { ++triggers; }
};
}  // namespace

int main() {
  pc::Engine e;
  e.registerScene(0, "Smoke", [](pc::Engine& en) {
    auto* a = en.createObject("a");
    a->addComponent<pc::BoxCollider>()->isTrigger = true;
    a->addComponent<pc::Rigidbody>();
    a->addComponent<Probe>();
    auto* b = en.createObject("b");
    b->addComponent<pc::SphereCollider>();
    b->transform().setPosition({0.5f, 0, 0});
  });
  e.loadSceneNow(0);
  for (int i = 0; i < 30; ++i) e.frame(1.0f / 60.0f);
  auto* p = e.findObjectOfType<Probe>();
  check(p != nullptr, "probe exists");
  if (p) {
    check(p->invoked == 1, "invoke fired once");
    check(p->routineSteps == 3, "routine ran three steps");
    check(p->triggers == 1, "one trigger contact");
  }
  pc::Random r(42);
  int lo = 0, hi = 0;
  for (int i = 0; i < 2000; ++i) {
    int v = r.range(0, 3);
    lo += v == 0;
    hi += v == 3;
  }
  check(lo > 0 && hi > 0, "both ends of an integer range reachable");
  int checks = 5;
#ifdef PLUMECROSS_HAVE_GAME
  {
    // Ten seconds of the offline race, holding the screen for the first three.
    pc::Engine game;
    game.random().setSeed(42);
    game::startGame(game, 1, 95);
    for (int i = 0; i < 600; ++i) {
      game.input().setPointer(i < 180, {640, 360});
      game.frame(1.0f / 60.0f);
    }
    check(game.activeSceneIndex() == 1, "the race runs in the browser build");
    checks += 1;
  }
#endif
  std::printf("%d passed, %d failed\n", checks - failures, failures);
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
