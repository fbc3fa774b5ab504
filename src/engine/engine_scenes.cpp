// Templates and scenes: registering, instantiating, loading and unloading.
#include "engine/engine.h"

namespace pc {

// ============================================================== templates

void Engine::registerTemplate(const std::string& name, Factory f) { templates_[name] = std::move(f); }

GameObject* Engine::instantiate(const std::string& name, Vec3 position, Quat rotation, Transform* parent) {
  auto it = templates_.find(name);
  if (it == templates_.end()) {
    log_.error("Engine", "unknown template '" + name + "'");
    return nullptr;
  }
  // Holds back awake() until the object has its parent and place, so that it sees the final
  // position. Inside a scene builder the outer suspension keeps it waiting until the scene is
  // complete.
  suspendAwake();
  GameObject* obj = it->second(*this);
  if (obj) {
    if (parent) obj->transform_.setParent(parent, false);
    obj->transform_.setPosition(position);
    obj->transform_.setRotation(rotation);
  }
  // Reached for a null object too, which keeps the suspension count balanced.
  resumeAwake();
  return obj;
}

// ============================================================== scenes

void Engine::registerScene(int index, const std::string& name, SceneBuilder b) {
  scenes_[index] = SceneDef{name, std::move(b)};
}

void Engine::loadScene(int index) {
  if (!scenes_.count(index)) {
    log_.error("Engine", "no scene " + std::to_string(index));
    return;
  }
  // A later request in the same frame replaces this one.
  pendingScene_ = index;
}

void Engine::loadScene(const std::string& name) {
  for (auto& [i, s] : scenes_)
    if (s.name == name) {
      pendingScene_ = i;
      return;
    }
  log_.error("Engine", "no scene named '" + name + "'");
}

void Engine::loadSceneNow(int index) {
  if (!scenes_.count(index)) {
    log_.error("Engine", "no scene " + std::to_string(index));
    return;
  }
  buildScene(index);
}

void Engine::addSceneLoadListener(std::function<void()> before, std::function<void()> after) {
  sceneListeners_.emplace_back(std::move(before), std::move(after));
}

void Engine::unloadScene() {
  std::vector<GameObject*> roots;
  // Persistence is read from the root alone; a flag on a child does not save it when its root
  // goes.
  for (auto& o : objects_)
    if (!o->transform_.parent_ && !o->persistent_) roots.push_back(o.get());
  for (GameObject* r : roots)
    if (r->alive()) destroyNow(r);
  destroyQueue_.clear();
  delayedDestroys_.clear();
  processDestroys();
}

void Engine::buildScene(int index) {
  for (auto& l : sceneListeners_)
    if (l.first) l.first();
  unloadScene();
  // Raised between unloading and building, so objects made by the builder carry the new number in
  // sceneGeneration_.
  ++sceneGeneration_;
  sceneIndex_ = index;
  sceneName_ = scenes_[index].name;
  // Objects of the scene wake together after the builder returns, so an awake() can find those
  // built after its own. The second listeners run after that.
  suspendAwake();
  scenes_[index].build(*this);
  resumeAwake();
  for (auto& l : sceneListeners_)
    if (l.second) l.second();
}

}  // namespace pc
