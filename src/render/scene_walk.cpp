/*
 * Turns the engine's object tree into the flat lists of a SceneFrame. collectScene() copies the
 * object list, descends from the parentless objects through Walker::visit(), which hands its
 * matrix down to the children, then goes over the same list again for the canvases. An animator's
 * pose sits between an object's own transform and its children, but a branch holding a camera
 * skips it unless the pose says it carries cameras. worldMatrixOf() works from the other end,
 * climbing from one object through its parents. The class cache in SceneFrame survives clear(), so
 * later frames reuse it.
 */
#include "render/scene_walk.h"

#include <algorithm>
#include <type_traits>

namespace render {

namespace {

// The pose of an object's animator `an` (may be null) now.
bool findPose(const pc::Animator* an, pc::ArtLibrary* art, Mat4& pose, bool* carriesCameras = nullptr) {
  // On false neither `pose` nor `carriesCameras` is written, so callers must test the result or
  // set a default first.
  if (!art || !an || !an->enabled() || an->currentState().empty()) return false;
  pc::Pose p;
  if (!art->pose(an->currentState(), an->stateTime(), p)) return false;
  pose = Mat4::trs(p.offset, p.rotation, p.scale);
  if (carriesCameras) *carriesCameras = p.carriesCameras;
  return true;
}

bool findPose(pc::GameObject& obj, pc::ArtLibrary* art, Mat4& pose, bool* carriesCameras = nullptr) {
  return art && findPose(obj.getComponent<pc::Animator>(), art, pose, carriesCameras);
}

Mat4 plainLocal(const pc::GameObject& obj) {
  const pc::Transform& t = obj.transform();
  return Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
}

Mat4 localMatrix(pc::GameObject& obj, pc::ArtLibrary* art) {
  Mat4 m = plainLocal(obj), pose;
  // The pose multiplies on the right, so it acts inside the object's own position, rotation and
  // scale.
  return findPose(obj, art, pose) ? m * pose : m;
}

// A camera rig riding on an animated chicken must not hop with it. `hasCamera(object)` tells
// whether an object itself has one.
template <class Has>
bool holdsCamera(const pc::GameObject& obj, const Has& hasCamera) {
  if (hasCamera(obj)) return true;
  for (pc::Transform* ch : obj.transform().children())
    if (holdsCamera(*ch->gameObject(), hasCamera)) return true;
  return false;
}
bool holdsCamera(const pc::GameObject& obj) {
  return holdsCamera(obj, [](const pc::GameObject& o) { return o.getComponent<pc::Camera>() != nullptr; });
}

// The classes the walk looks for, told apart by their exact type: each is final, so the
// type's identity answers what a dynamic_cast would, for a lookup instead of a hierarchy search.
static_assert(std::is_final_v<pc::MeshRenderer> && std::is_final_v<pc::Camera> && std::is_final_v<pc::Canvas>);
enum : uint8_t { kMesh = 1, kCamera = 2, kCanvas = 4 };

struct Walker {
  pc::Engine& engine;
  pc::ArtLibrary* art;
  SceneFrame& out;
  float aspect;
  double now;
  int bestDepth = -1000000;

  // Looks a class up by the address of its type_info and works the bits out only when that address
  // is new. Types are compared by value, so a class with two addresses would merely get two equal
  // entries. A class of no interest is stored as 0.
  uint8_t kindOf(const pc::Component& c) {
    const std::type_info* t = &typeid(c);
    auto it = out.componentKinds.find(t);
    if (it != out.componentKinds.end()) return it->second;
    const uint8_t k = static_cast<uint8_t>((*t == typeid(pc::MeshRenderer) ? kMesh : 0) |
                                           (*t == typeid(pc::Camera) ? kCamera : 0) |
                                           (*t == typeid(pc::Canvas) ? kCanvas : 0));
    out.componentKinds.emplace(t, k);
    return k;
  }

  // holdsCamera through the kinds above.
  bool holdsCameraByKind(const pc::GameObject& obj) {
    return holdsCamera(obj, [this](const pc::GameObject& o) {
      // The enabled and active flags are not asked, so a switched-off camera still counts.
      for (auto& c : o.components())
        if (c->alive() && (kindOf(*c) & kCamera)) return true;
      return false;
    });
  }

  void visit(pc::GameObject& obj, const Mat4& parent) {
    // activeSelf() is enough here, since an inactive parent ends the descent before its children
    // are reached.
    if (!obj.activeSelf() || obj.pendingDestroy()) return;
    pc::Animator* animator = nullptr;
    for (auto& c : obj.components()) {
      if (!c->alive()) continue;
      // Leaves before anything is listed and skips the children too. A disabled canvas also
      // counts, as only alive() was asked.
      if (kindOf(*c) & kCanvas) return;  // the interface pass draws canvases
      if (!animator) animator = c->as<pc::Animator>(pc::Component::kAnimator);
    }
    Mat4 plain = parent * plainLocal(obj), pose;
    bool carries = false;
    const bool posed = findPose(animator, art, pose, &carries);
    Mat4 world = posed ? plain * pose : plain;
    for (auto& c : obj.components()) {
      if (!c->alive() || !c->enabled()) continue;
      if (auto* ps = c->as<pc::ParticleSystem>(pc::Component::kParticles)) {
        if (ps->isPlaying()) out.emitters.push_back({ps, world, static_cast<float>(now - ps->startedAt())});
        continue;
      }
      const uint8_t k = kindOf(*c);
      if (k & kMesh) {
        auto* mr = static_cast<pc::MeshRenderer*>(c.get());
        // The list points at the component's own string, so the frame must be used before that
        // component changes or goes away.
        if (!mr->mesh.empty()) out.meshes.push_back({&mr->mesh, world, mr->tint, mr->castShadow});
      } else if (k & kCamera) {
        auto* cam = static_cast<pc::Camera*>(c.get());
        // The `found` test lets the first camera in whatever its depth; afterwards only a strictly
        // greater depth replaces it.
        if (!out.camera.found || cam->depth > bestDepth) {
          bestDepth = cam->depth;
          out.camera = makeCameraView(*cam, world, aspect);
        }
      }
    }
    for (pc::Transform* ch : obj.transform().children()) {
      pc::GameObject& c = *ch->gameObject();
      // The whole branch holding a camera starts from the unposed matrix, its meshes included.
      // With an object at height 1 and a pose lifting it by 0.5, other children start from 1.5 and
      // the camera's branch from 1.
      visit(c, posed && !carries && holdsCameraByKind(c) ? plain : world);
    }
  }
};

}  // namespace

CameraView makeCameraView(const pc::Camera& cam, const Mat4& world, float aspect) {
  CameraView v;
  v.found = true;
  v.eye = world.translation();
  // Normalizing drops any scale in the world matrix, which would otherwise stretch the view.
  v.right = world.transformDir({1, 0, 0}).normalized();
  v.up = world.transformDir({0, 1, 0}).normalized();
  v.forward = world.transformDir({0, 0, 1}).normalized();
  v.background = cam.background;
  v.nearClip = cam.nearClip;
  v.farClip = cam.farClip;
  v.view = Mat4::view(v.eye, v.right, v.up, v.forward);
  if (cam.orthographic) {
    // The size is half the visible height: 5 at an aspect of 2 shows x from -10 to 10 and y from
    // -5 to 5.
    float h = cam.orthographicSize;
    v.proj = Mat4::ortho(-h * aspect, h * aspect, -h, h, cam.nearClip, cam.farClip);
  } else {
    v.proj = Mat4::perspective(cam.fieldOfView, aspect, cam.nearClip, cam.farClip);
  }
  v.viewProj = v.proj * v.view;
  return v;
}

void collectScene(pc::Engine& engine, pc::ArtLibrary* art, float aspect, SceneFrame& out) {
  out.clear();
  Walker w{engine, art, out, aspect, engine.time().time()};
  const std::vector<pc::GameObject*> objects = engine.allObjects();
  for (pc::GameObject* obj : objects)
    if (!obj->transform().parent()) w.visit(*obj, Mat4::identity());
  auto hasCanvas = [&w](const pc::GameObject& o) {
    for (auto& c : o.components())
      if (c->alive() && (w.kindOf(*c) & kCanvas)) return true;
    return false;
  };
  for (pc::GameObject* obj : objects) {
    // This list is flat, so unlike in visit() the parents' active state has to be asked for.
    if (obj->pendingDestroy() || !hasCanvas(*obj) || !obj->activeInHierarchy()) continue;
    bool nested = false;
    // A live canvas anywhere above makes this one nested, even if the outer one is disabled.
    for (pc::Transform* p = obj->transform().parent(); p && !nested; p = p->parent()) nested = hasCanvas(*p->gameObject());
    if (nested) continue;
    for (auto& c : obj->components())
      if (c->alive() && c->enabled() && (w.kindOf(*c) & kCanvas))
        out.canvases.emplace_back(obj, static_cast<pc::Canvas*>(c.get()));
  }
  std::stable_sort(out.canvases.begin(), out.canvases.end(),
                   [](const auto& a, const auto& b) { return a.second->sortingOrder < b.second->sortingOrder; });
}

Mat4 worldMatrixOf(pc::GameObject& obj, pc::ArtLibrary* art) {
  Mat4 m = localMatrix(obj, art);
  bool camera = holdsCamera(obj);
  for (pc::Transform* p = obj.transform().parent(); p; p = p->parent()) {
    Mat4 pose;
    bool carries = false;
    bool posed = findPose(*p->gameObject(), art, pose, &carries);
    Mat4 local = plainLocal(*p->gameObject());
    // `m` is relative to this parent until this line. `camera` is updated after the
    // multiplication, so a camera on the parent itself affects only the poses further up.
    m = (posed && (carries || !camera) ? local * pose : local) * m;
    camera = camera || p->gameObject()->getComponent<pc::Camera>();
  }
  return m;
}

}  // namespace render
