#pragma once
// The engine context: every piece of engine state (objects, scenes, time, input, random,
// scheduler, physics, audio, profile, services) lives here. The loop owns one; a test can
// build one, run it and tear it down whole.
//
// One frame, in this fixed order (Engine::frame):
//   1. input            the platform has written this frame's input; main-thread posts run
//   2. fixed steps      zero or more 0.02 s game-time steps, each: starts due, fixedUpdate,
//                       physics (bodies, trigger contacts), routines waiting for the step
//   3. update           starts due, then update on every enabled behaviour
//   4. frame routines   routines waiting a frame, seconds or a condition; due calls by name
//   5. lateUpdate       then animators and tweens advance
//   6. render           the platform's render hook draws the scene tree
//   7. end of frame     routines waiting for the end of the frame
//   8. removals         deferred destroys, then a requested scene load
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/audio.h"
#include "engine/input.h"
#include "base/log.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "engine/profile_store.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/time.h"

namespace pc {

// A template reference: the name of a registered factory.
struct Prefab {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
};

// What the platform does for the game beyond drawing: links, quitting, clipboard, screen.
struct Application {
  int screenWidth = 1280;
  int screenHeight = 720;
  float dpi = 96;
  std::function<void(const std::string&)> openURL;
  std::function<void()> quit;
  std::function<void(const std::string&)> setClipboard;
  std::function<std::string()> getClipboard;
  // Filled when no platform hook is set, so tests can see what was asked.
  std::vector<std::string> openedUrls;
  std::string clipboard;
  bool quitRequested = false;
};

class Engine {
 public:
  using SceneBuilder = std::function<void(Engine&)>;
  using Factory = std::function<GameObject*(Engine&)>;

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- the frame ----
  // Runs one frame of `realDeltaSeconds` (clamped to Time::kMaximumDeltaTime).
  void frame(float realDeltaSeconds);
  std::function<void()> renderHook;

  // ---- subsystems ----
  Time& time() { return time_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Physics& physics() { return physics_; }
  Log& log() { return log_; }
  Application& app() { return app_; }
  AudioSink* audio() { return audio_; }

  // Pauses the game under a full-screen view (an advert): game time stands still, and no
  // physics step, routine, call by name, animation or sound runs; only behaviours that run
  // while paused get their update and lateUpdate, and main-thread posts still arrive.
  // Pauses nest; the game goes on at the last resume.
  void pauseGame();
  void resumeGame();
  bool gamePaused() const { return pauseDepth_ > 0; }
  void setAudio(AudioSink* sink) { audio_ = sink; }
  ProfileStore& profile() { return *profile_; }
  void setProfile(std::unique_ptr<ProfileStore> p) {
    profile_ = std::move(p);
    profile_->setLog(&log_);
  }

  void openURL(const std::string& url);
  void quit();
  void setClipboard(const std::string& text);
  std::string clipboard();

  // ---- objects ----
  // Creates an empty object, under `parent` when given. Its components wake when the
  // creating template or scene is complete (at once outside of one).
  GameObject* createObject(const std::string& name, Transform* parent = nullptr);
  void destroy(GameObject* obj, float delay = 0);
  void destroy(Component* c);
  // Active objects only, as a search of the live scene would see them.
  GameObject* find(const std::string& name) const;
  GameObject* findWithTag(const std::string& tag) const;
  std::vector<GameObject*> findGameObjectsWithTag(const std::string& tag) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (auto& o : objects_)
      if (!o->pendingDestroy_ && (includeInactive || o->activeInHierarchy()))
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (!o->pendingDestroy_ && (includeInactive || o->activeInHierarchy()))
        for (auto* t : o->getComponents<T>()) out.push_back(t);
    return out;
  }
  // Every live object, in no particular order.
  std::vector<GameObject*> allObjects() const;
  size_t objectCount() const { return objects_.size(); }

  // ---- templates ----
  void registerTemplate(const std::string& name, Factory f);
  bool hasTemplate(const std::string& name) const { return templates_.count(name) != 0; }
  // Builds the template, places it (world position and rotation) under `parent`, then wakes it.
  // Returns null (and logs) for an unknown name.
  GameObject* instantiate(const std::string& name, Vec3 position = {}, Quat rotation = {}, Transform* parent = nullptr);
  GameObject* instantiate(const Prefab& p, Vec3 position = {}, Quat rotation = {}, Transform* parent = nullptr) {
    return instantiate(p.name, position, rotation, parent);
  }

  // ---- scenes ----
  void registerScene(int index, const std::string& name, SceneBuilder b);
  // Loads at the end of this frame: every object not kept across loads is removed, then the
  // new scene is built and woken.
  void loadScene(int index);
  void loadScene(const std::string& name);
  // Loads now (start-up and tests); not from inside a frame.
  void loadSceneNow(int index);
  int activeSceneIndex() const { return sceneIndex_; }
  const std::string& activeSceneName() const { return sceneName_; }
  bool sceneLoadPending() const { return pendingScene_ >= 0; }
  // Called just before a scene is unloaded and just after the next one is up (the network
  // client holds incoming messages between the two).
  void addSceneLoadListener(std::function<void()> before, std::function<void()> after);
  int sceneGeneration() const { return sceneGeneration_; }

  // ---- services (interfaces the game calls, set by the app or a test) ----
  template <class T>
  void setService(std::shared_ptr<T> s) {
    services_[std::type_index(typeid(T))] = std::move(s);
  }
  template <class T>
  T* service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // ---- the main-thread queue ----
  // Thread-safe: `fn` runs on the main thread at the start of the next frame.
  void post(std::function<void()> fn);
  // Runs everything posted so far (the frame does this itself).
  void pumpPosted();

  // ---- scheduler (behaviours call these through their own methods) ----
  void scheduleInvoke(Behaviour* b, const std::string& name, float delay, float rate);
  void cancelInvokes(Behaviour* b, const std::string* name);
  bool isInvoking(const Behaviour* b, const std::string& name) const;
  RoutineHandle startRoutine(Behaviour* owner, const std::string& name, Routine r);
  void stopRoutines(Behaviour* owner, const std::string* name);
  void stopRoutine(RoutineHandle h);
  // Routines still running (stopped ones and those of removed behaviours not counted).
  size_t routineCount() const;

  // ---- lifecycle plumbing ----
  // A component was added to an object (wakes it when its object is already up).
  void componentAttached(Component* c);
  // Objects created while > 0 wait to wake until it returns to 0.
  void suspendAwake() { ++awakeSuspend_; }
  void resumeAwake();
  void activationChanged(GameObject* obj, bool nowActive);
  void componentEnabledChanged(Component* c);

 private:
  struct Invoke {
    Behaviour* owner;
    LifeToken life;
    std::string name;
    double due;
    float rate;  // < 0 = once
    uint64_t seq;
  };
  struct RoutineEntry {
    uint64_t id;
    Behaviour* owner;
    LifeToken life;
    std::string name;
    Routine routine;
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;
    uint64_t stamp = 0;  // frame or fixed step in which the wait began
    bool dead = false;
  };
  // Routines by the phase that can resume them, each queue in start order (by id): after the
  // fixed step, in the frame (next frame, seconds, a condition), at the end of the frame, and
  // none (a routine waiting on nothing the scheduler knows). A routine moves to its new queue
  // when the queue it was resumed from is swept.
  enum RoutineQueue : uint8_t { kFixedQueue, kFrameQueue, kEndQueue, kIdleQueue, kRoutineQueues };
  static RoutineQueue queueFor(WaitKind w);
  void enqueueRoutine(std::unique_ptr<RoutineEntry> e);
  void sweepRoutines(RoutineQueue q);
  void dropRoutine(RoutineEntry& e);

  void runStarts();
  enum class Phase { Fixed, Update, Late };
  void callPhase(Phase phase);
  void runRoutines(WaitKind phase);
  bool advance(RoutineEntry& e);
  bool routineFailed(RoutineEntry& e, const std::string& what);
  void setWait(RoutineEntry& e);
  void runInvokes();
  void advanceAnimated(float dt);
  void processDestroys();
  void destroyNow(GameObject* obj);
  void wakeObject(GameObject* obj);
  void wakePending();
  void enableBehaviour(Behaviour* b);
  void disableBehaviour(Behaviour* b);
  void unloadScene();
  void buildScene(int index);

  Time time_;
  Input input_;
  Random random_;
  Physics physics_;
  Log log_;
  Application app_;
  AudioSink* audio_ = nullptr;
  int pauseDepth_ = 0;
  std::unique_ptr<RecordingAudio> defaultAudio_;
  std::unique_ptr<ProfileStore> profile_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  // Per phase (fixed, frame, late), the enabled and started behaviours (not being removed)
  // that may have that step, in the order they were attached (by attach number). One that is disabled, found to have no such
  // step or gone leaves a hole (a null under its number, taken again when it is enabled
  // again); the holes are swept out at the end of a frame once there are many.
  struct PhaseCall {
    uint64_t seq;
    Behaviour* b;
  };
  std::vector<PhaseCall> phaseCalls_[3];
  size_t phaseHoles_[3] = {0, 0, 0};
  bool phaseShifted_[3] = {false, false, false};  // an insertion moved the list's entries
  uint64_t nextAttachSeq_ = 1;
  void joinPhases(Behaviour* b);
  void leavePhases(Behaviour* b);
  void leavePhase(Behaviour* b, size_t p);
  void sweepPhases();
  enum class AnimKind : uint8_t { Animator, Tween, Particles };
  struct Animated {
    Component* c;
    LifeToken life;
    AnimKind kind;
  };
  std::vector<Animated> animated_;
  std::vector<std::pair<Behaviour*, LifeToken>> startQueue_;
  std::vector<std::pair<GameObject*, LifeToken>> awakeQueue_;
  int awakeSuspend_ = 0;
  std::vector<std::tuple<GameObject*, LifeToken, double>> delayedDestroys_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<std::pair<Component*, LifeToken>> componentDestroyQueue_;

  std::unordered_map<std::string, Factory> templates_;
  struct SceneDef {
    std::string name;
    SceneBuilder build;
  };
  std::unordered_map<int, SceneDef> scenes_;
  int sceneIndex_ = -1;
  std::string sceneName_;
  int pendingScene_ = -1;
  int sceneGeneration_ = 0;
  std::vector<std::pair<std::function<void()>, std::function<void()>>> sceneListeners_;

  std::vector<Invoke> invokes_;
  uint64_t invokeSeq_ = 0;
  double invokesDueFrom_ = 0;  // no call in invokes_ is due before this time
  std::vector<std::unique_ptr<RoutineEntry>> routines_[kRoutineQueues];
  // Routines in their first run (inside startRoutine), not yet in a queue.
  std::vector<RoutineEntry*> startingRoutines_;
  std::vector<RoutineEntry*> readyRoutines_;
  // A queue may hold stopped routines or ones that wait for another phase now.
  bool routinesUnswept_[kRoutineQueues] = {};
  uint64_t nextRoutineId_ = 1;

  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;

  friend class GameObject;
  friend class Component;
  friend class Behaviour;
};

}  // namespace pc
