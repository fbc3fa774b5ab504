/*
 * Runs small engine instances frame by frame and compares the callbacks they make with the exact
 * order expected. Behaviours push short strings into a log owned by the test, and each test clears
 * or filters that log to look at one stretch of time. The later fixtures hold an engine with four
 * behaviours, run one frame on construction so that all have started, and then return the log of
 * one frame at a time. Their one-shot actions change the set of callees from inside a callback,
 * while the engine is still going through it. Other tests read hierarchy activity, references,
 * scenes, templates and transforms directly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace {

// Appends "name:event" for every lifecycle call.
struct Tracer : pc::Behaviour {
  // Must be set before the first callback, since add() dereferences it without a check.
  std::vector<std::string>* log = nullptr;
  std::string id;
  void add(const char* ev) { log->push_back(id + ":" + ev); }
  void awake() override { add("awake"); }
  void onEnable() override { add("enable"); }
  void start() override { add("start"); }
  void fixedUpdate() override { add("fixed"); }
  void update() override { add("update"); }
  void lateUpdate() override { add("late"); }
  void onDisable() override { add("disable"); }
  void onDestroy() override { add("destroy"); }
};

Tracer* addTracer(pc::Engine& e, std::vector<std::string>& log, const std::string& id,
                  pc::Transform* parent = nullptr) {
  e.suspendAwake();  // fields first, as a scene or template builder sets them
  auto* t = e.createObject(id, parent)->addComponent<Tracer>();
  t->log = &log;
  t->id = id;
  // Waking happens here only if nothing else holds it back. Inside a scene builder it still waits
  // for the scene to be complete, and under an inactive parent it waits for activation.
  e.resumeAwake();
  return t;
}

// Searching backwards from position 0 can match only at the start of the string, so "c:" selects
// "c:awake" but not an entry that has "c:" further in.
std::vector<std::string> only(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& s : log)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

TEST(LifecycleTest, SceneObjectsAllWakeBeforeAnyStartsAndFrameOrderHolds) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  pc::Engine e;
  e.registerScene(0, "s", [&](pc::Engine& en) {
    addTracer(en, log, "a");
    addTracer(en, log, "b");
    EXPECT_TRUE(log.empty()) << "nothing wakes while the scene is being built";
  });
  e.loadSceneNow(0);
  // Waking and enabling go object by object: b does not wake until a has been enabled.
  EXPECT_EQ(log, (std::vector<std::string>{"a:awake", "a:enable", "b:awake", "b:enable"}));
  log.clear();
  e.frame(0.02f);  // exactly one physics step
  // Each phase finishes for both objects before the next begins, and starting comes ahead of the
  // physics step.
  EXPECT_EQ(log, (std::vector<std::string>{"a:start", "b:start", "a:fixed", "b:fixed", "a:update", "b:update", "a:late",
                                           "b:late"}));
}

TEST(LifecycleTest, InactiveObjectWakesOnlyWhenActivated) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  pc::Engine e;
  auto* parent = e.createObject("p");
  // Has to come before the child is added, or the child would wake as soon as addTracer resumes
  // waking.
  parent->setActive(false);
  addTracer(e, log, "c", &parent->transform());
  e.frame(0.016f);
  EXPECT_TRUE(log.empty());
  parent->setActive(true);
  // No frame has run since the activation: waking and enabling happen inside setActive itself.
  EXPECT_EQ(log, (std::vector<std::string>{"c:awake", "c:enable"}));
  parent->setActive(false);
  parent->setActive(true);
  // The first frame of 0.016 is shorter than a 0.02 physics step; this one brings the sum to
  // 0.032, which gives the single "c:fixed" below. Switching off and on before it repeats disable
  // and enable, but not awake.
  e.frame(0.016f);
  EXPECT_EQ(only(log, "c:"), (std::vector<std::string>{"c:awake", "c:enable", "c:disable", "c:enable", "c:start",
                                                       "c:fixed", "c:update", "c:late"}));
}

// Each object's activity in the hierarchy, read after every change (the engine keeps the
// answers it worked out), against the walk up its parents.
TEST(LifecycleTest, ActivityInTheHierarchyFollowsEveryChangeAboveAndBelow) {
  pc::Engine e;
  auto* a = e.createObject("a");
  auto* b = e.createObject("b", &a->transform());
  auto* c = e.createObject("c", &b->transform());
  auto* d = e.createObject("d", &c->transform());
  auto* other = e.createObject("other");
  std::vector<pc::GameObject*> all{a, b, c, d, other};
  // Works from activeSelf alone, so it cannot share an outdated kept answer. With a on and b off,
  // c is on by itself, but the walk reaches b and gives false.
  auto walked = [](const pc::GameObject* g) {
    for (; g; g = g->transform().parent() ? g->transform().parent()->gameObject() : nullptr)
      if (!g->activeSelf()) return false;
    return true;
  };
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  // The changes build on one another in this order, and their names describe the state left by the
  // earlier ones: "that parent" is the object the leaf was moved to one entry before. Reordering
  // them changes what each one tests.
  const Change changes[] = {
      {"root off", [&] { a->setActive(false); }},
      {"middle off under an inactive root", [&] { b->setActive(false); }},
      {"root on, middle still off", [&] { a->setActive(true); }},
      {"middle on", [&] { b->setActive(true); }},
      {"leaf's parent off", [&] { c->setActive(false); }},
      {"leaf moved to an inactive parent", [&] { d->transform().setParent(&other->transform()); }},
      {"that parent off", [&] { other->setActive(false); }},
      {"leaf moved back under an active chain", [&] { d->transform().setParent(&b->transform()); }},
      {"inactive subtree moved under the leaf", [&] { c->transform().setParent(&other->transform()); }},
      {"a fresh child of an inactive object", [&] { all.push_back(e.createObject("f", &c->transform())); }},
      {"that chain moved under the active root", [&] { other->transform().setParent(&a->transform()); }},
      {"everything on again", [&] {
         c->setActive(true);
         other->setActive(true);
       }},
      {"the middle one removed", [&] {
         e.destroy(b);
         e.frame(0.016f);
         // d was moved under b earlier, so it went with b at the end of that frame. Both pointers
         // now dangle and must leave the list before it is read again. c and its child f stay,
         // having moved under other.
         std::erase(all, b);
         std::erase(all, d);
       }},
  };
  for (const Change& ch : changes) {
    for (auto* g : all) g->activeInHierarchy();  // answers worked out before the change
    // Runs between the two loops because a change may add to or erase from the list, which would
    // invalidate an iteration in progress.
    ch.apply();
    for (auto* g : all) EXPECT_EQ(g->activeInHierarchy(), walked(g)) << ch.name << ": " << g->name();
  }
}

TEST(LifecycleTest, RemovalIsDeferredToTheEndOfTheFrame) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  pc::Engine e;
  auto* victim = addTracer(e, log, "v");
  auto* child = addTracer(e, log, "w", &victim->transform());
  // Taken before the removal, so that the test can ask afterwards whether the object is gone
  // without touching a dangling pointer.
  pc::Ref<pc::GameObject> ref(victim->gameObject());
  pc::Ref<Tracer> childRef(child);
  struct Killer : pc::Behaviour {
    pc::GameObject* target = nullptr;
    bool sawAlive = false;
    void update() override {
      if (!target) return;
      engine().destroy(target);
      sawAlive = target->alive();  // still there until the frame ends
      target = nullptr;
    }
  };
  // Created after the victim, so its update comes later in the frame. That is why "v:update" is
  // still logged while the victim's late update is not.
  auto* k = e.createObject("k")->addComponent<Killer>();
  k->target = victim->gameObject();
  // Drops the awake and enable entries. Start has not run yet, so it is the first entry of the
  // coming frame.
  log.clear();
  e.frame(0.016f);
  EXPECT_TRUE(k->sawAlive);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  // Both went through disable then destroy; the victim's own late update of this frame was skipped.
  EXPECT_EQ(only(log, "v:"), (std::vector<std::string>{"v:start", "v:update", "v:disable", "v:destroy"}));
  EXPECT_EQ(only(log, "w:").back(), "w:destroy");
}

TEST(LifecycleTest, SceneLoadKeepsOnlyPersistentObjects) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  pc::Engine e;
  pc::Ref<pc::GameObject> kept, dropped;
  e.registerScene(0, "a", [&](pc::Engine& en) {
    auto* k = en.createObject("kept");
    k->dontDestroyOnLoad();
    kept = k;
    dropped = en.createObject("dropped");
  });
  e.registerScene(1, "b", [&](pc::Engine& en) { en.createObject("fresh"); });
  bool before = false, after = false;
  // The second callback copies the flag set by the first, so after becomes true only if the two
  // ran in that order.
  e.addSceneLoadListener([&] { before = true; }, [&] { after = before; });
  e.loadSceneNow(0);
  e.loadScene("b");
  EXPECT_TRUE(dropped) << "a load waits for the end of the frame";
  e.frame(0.016f);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(dropped);
  EXPECT_NE(e.find("fresh"), nullptr);
  EXPECT_EQ(e.activeSceneIndex(), 1);
  EXPECT_TRUE(after);
}

TEST(LifecycleTest, TemplateWakesAfterItsWholeSubtreeIsBuilt) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  pc::Engine e;
  // Starts at -1 so that a root that never woke differs from one that woke without children, which
  // would give 0.
  int childrenSeenAtAwake = -1;
  struct Root : pc::Behaviour {
    int* seen = nullptr;
    void awake() override { *seen = transform().childCount(); }
  };
  e.registerTemplate("thing", [&](pc::Engine& en) {
    auto* root = en.createObject("thing");
    // The pointer is set after the component is attached, which works only because waking waits
    // for the builder to finish; awake() dereferences it unchecked.
    root->addComponent<Root>()->seen = &childrenSeenAtAwake;
    en.createObject("part", &root->transform());
    en.createObject("part2", &root->transform());
    return root;
  });
  auto* obj = e.instantiate("thing", {1, 2, 3});
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(childrenSeenAtAwake, 2);
  EXPECT_EQ(obj->transform().position(), (pc::Vec3{1, 2, 3}));
  // An unregistered name gives null, not an empty object.
  EXPECT_EQ(e.instantiate("missing"), nullptr);
}

TEST(LifecycleTest, ChildTransformsFollowParents) {
  pc::Engine e;
  auto* p = e.createObject("p");
  auto* c = e.createObject("c", &p->transform());
  c->transform().setLocalPosition({0, 0, 2});
  p->transform().setPosition({10, 0, 0});
  // A quarter turn about up takes the child's local (0, 0, 2) to (2, 0, 0); added to the parent's
  // (10, 0, 0), that is x = 12 and z = 0.
  p->transform().setRotation(pc::Quat::euler(0, 90, 0));
  pc::Vec3 w = c->transform().position();
  EXPECT_NEAR(w.x, 12, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  // The second argument keeps the world position: x stays 12, where the bare local position would
  // give 0.
  c->transform().setParent(nullptr, true);
  EXPECT_NEAR(c->transform().position().x, 12, 1e-4);
  EXPECT_EQ(p->transform().childCount(), 0);
}

}  // namespace

namespace {

// Logs its update; may act on other behaviours from inside it.
struct Actor : pc::Behaviour {
  std::vector<std::string>* log = nullptr;
  std::string id;
  std::function<void()> during;
  void update() override {
    log->push_back(id);
    // The action is taken out of the field before it is called, so it runs in one frame only and
    // is not repeated in the next.
    if (during) std::exchange(during, nullptr)();
  }
};

// Four behaviours, attached a, b, c, d, all started.
struct Field {
  // Declared before the log and therefore destroyed after it. This holds because Actor logs only
  // from update(); a behaviour that logs on disable or destroy would need the log declared first.
  pc::Engine e;
  std::vector<std::string> log;
  std::vector<Actor*> a;
  Field() {
    for (const char* id : {"a", "b", "c", "d"}) {
      auto* x = e.createObject(id)->addComponent<Actor>();
      x->log = &log;
      x->id = id;
      a.push_back(x);
    }
    frame();  // all started
  }
  std::vector<std::string> frame() {
    log.clear();
    e.frame(1.0f / 60.0f);
    return log;
  }
  using Log = std::vector<std::string>;
};

TEST(PerFrameCallsTest, ReEnabledBehavioursKeepTheirPlaceInTheOrder) {
  Field f;
  auto& a = f.a;
  auto frame = [&f] { return f.frame(); };
  using Log = Field::Log;
  a[0]->setEnabled(false);
  a[2]->gameObject()->setActive(false);
  EXPECT_EQ(frame(), (Log{"b", "d"}));
  // c comes back before a, the reverse of their order, yet the calls run a, b, c, d: the place
  // comes from attachment, not from the moment of enabling.
  a[2]->gameObject()->setActive(true);
  a[0]->setEnabled(true);
  EXPECT_EQ(frame(), (Log{"a", "b", "c", "d"}));
}

TEST(PerFrameCallsTest, AnUpdateAsleepIsSkippedUntilWokenInItsPlace) {
  Field f;
  using Log = Field::Log;
  f.a[1]->setUpdateAsleep(true);
  EXPECT_EQ(f.frame(), (Log{"a", "c", "d"}));
  // a is called ahead of b, so b is awake again by the time its own place comes up in the same
  // frame.
  f.a[0]->during = [&f] { f.a[1]->setUpdateAsleep(false); };
  EXPECT_EQ(f.frame(), (Log{"a", "b", "c", "d"}));
}

// What counts is the place of the changed behaviour relative to the one being called: places still
// ahead see the change in this frame, places already passed see it in the next.
TEST(PerFrameCallsTest, ChangesMadeDuringTheCallsFollowTheOrder) {
  using Log = Field::Log;
  struct Case {
    const char* name;
    std::function<void(Field&)> arrange;  // before the frame
    Log expected;
  };
  const std::vector<Case> cases = {
      {"one enabled after the caller is called in the same frame",
       [](Field& t) {
         t.a[3]->setEnabled(false);
         t.a[1]->during = [&t] { t.a[3]->setEnabled(true); };
       },
       {"a", "b", "c", "d"}},
      {"one enabled before the caller waits for the next frame",
       [](Field& t) {
         t.a[0]->setEnabled(false);
         t.a[2]->during = [&t] { t.a[0]->setEnabled(true); };
       },
       {"b", "c", "d"}},
      {"one disabled after the caller is not called",
       [](Field& t) { t.a[1]->during = [&t] { t.a[2]->setEnabled(false); }; },
       {"a", "b", "d"}},
      {"one removed after the caller is not called",
       [](Field& t) { t.a[0]->during = [&t] { t.e.destroy(t.a[3]->gameObject()); }; },
       {"a", "b", "c"}},
      {"one attached during the calls starts in the next frame",
       [](Field& t) {
         // The newcomer has not been started when the updates are running, so "e" is missing from
         // this frame's log.
         t.a[0]->during = [&t] {
           auto* x = t.e.createObject("e")->addComponent<Actor>();
           x->log = &t.log;
           x->id = "e";
         };
       },
       {"a", "b", "c", "d"}},
      {"an earlier one enabled and a later one disabled by the same call",
       [](Field& t) {
         // a's place has passed when b acts, so a is left out. c goes off and on again before its
         // turn and is called exactly once, neither dropped nor doubled.
         t.a[0]->setEnabled(false);
         t.a[1]->during = [&t] {
           t.a[0]->setEnabled(true);
           t.a[2]->setEnabled(false);
           t.a[2]->setEnabled(true);
         };
       },
       {"b", "c", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field t;
    c.arrange(t);
    EXPECT_EQ(t.frame(), c.expected);
  }
}

}  // namespace

namespace {

// Logs its physics steps; may act on the others from inside one.
struct Stepper : pc::Behaviour {
  std::vector<std::string>* log = nullptr;
  std::string id;
  std::function<void()> during;
  void fixedUpdate() override {
    log->push_back(id);
    if (during) std::exchange(during, nullptr)();
  }
};

// Four of them, attached a, b, c, d, all started; each frame runs one physics step.
struct Steppers {
  pc::Engine e;
  std::vector<std::string> log;
  std::vector<Stepper*> s;
  Steppers() {
    for (const char* id : {"a", "b", "c", "d"}) {
      auto* x = e.createObject(id)->addComponent<Stepper>();
      x->log = &log;
      x->id = id;
      s.push_back(x);
    }
    step();
  }
  std::vector<std::string> step() {
    log.clear();
    // A frame as long as one fixed step gives exactly one fixedUpdate() round, so each returned
    // log is one step.
    e.frame(pc::Time::kFixedDeltaTime);
    return log;
  }
};

}  // namespace

TEST(PerFrameCallsTest, AnAsleepBehaviourSkipsItsStepsAndWakesInItsPlace) {
  using Log = std::vector<std::string>;
  struct Case {
    const char* name;
    std::function<void(Steppers&)> arrange;  // before the step
    Log expected;
  };
  const std::vector<Case> cases = {
      {"asleep: no step", [](Steppers& t) { t.s[1]->setFixedUpdateAsleep(true); }, {"a", "c", "d"}},
      {"one falling asleep in its own step is not called again",
       [](Steppers& t) {
         // The step run here still logs c, which falls asleep during it. The next step clears the
         // log, so the expected list shows only what follows.
         t.s[2]->during = [&t] { t.s[2]->setFixedUpdateAsleep(true); };
         t.step();
       },
       {"a", "b", "d"}},
      {"woken by an earlier one: called in the same step, in its place",
       [](Steppers& t) {
         t.s[2]->setFixedUpdateAsleep(true);
         // Lets one step pass with c asleep, so that the waking is tested on a behaviour already
         // left out of the calls.
         t.step();
         t.s[0]->during = [&t] { t.s[2]->setFixedUpdateAsleep(false); };
       },
       {"a", "b", "c", "d"}},
      {"woken by a later one: from the next step",
       [](Steppers& t) {
         t.s[0]->setFixedUpdateAsleep(true);
         t.step();
         t.s[2]->during = [&t] { t.s[0]->setFixedUpdateAsleep(false); };
       },
       {"b", "c", "d"}},
      {"woken while switched off: called again once switched on",
       [](Steppers& t) {
         // Sleep and the enabled switch are separate: waking does not enable, as the step below
         // shows, but it is remembered, so enabling alone brings b back.
         t.s[1]->setFixedUpdateAsleep(true);
         t.s[1]->setEnabled(false);
         t.s[1]->setFixedUpdateAsleep(false);
         EXPECT_EQ(t.step(), (Log{"a", "c", "d"}));
         t.s[1]->setEnabled(true);
       },
       {"a", "b", "c", "d"}},
      {"asleep when switched on again: still asleep",
       [](Steppers& t) {
         t.s[3]->setEnabled(false);
         t.s[3]->setFixedUpdateAsleep(true);
         t.s[3]->setEnabled(true);
       },
       {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Steppers t;
    c.arrange(t);
    EXPECT_EQ(t.step(), c.expected);
  }
  // Woken after the holes it left were swept out: back in its place.
  Steppers t;
  t.s[1]->setFixedUpdateAsleep(true);
  std::vector<Stepper*> more;
  for (int i = 0; i < 300; ++i) {  // many holes, so that the end of a frame sweeps them out
    auto* x = t.e.createObject("x")->addComponent<Stepper>();
    x->log = &t.log;
    x->id = "x";
    more.push_back(x);
  }
  t.step();
  for (auto* x : more) t.e.destroy(x->gameObject());
  // The removals take effect at the end of this step, after which the pointers in more dangle and
  // are not used again. The next step adds one more end of frame before b is woken.
  t.step();
  t.step();
  t.s[0]->during = [&t] { t.s[1]->setFixedUpdateAsleep(false); };
  EXPECT_EQ(t.step(), (Log{"a", "b", "c", "d"}));
}
