#include "render/scene_walk.h"

#include <algorithm>

namespace render {

namespace {

bool findPose(pc::GameObject& obj, pc::ArtLibrary* art, Mat4& pose, bool* carriesCameras = nullptr) {
  if (!art) return false;
  auto* an = obj.getComponent<pc::Animator>();
  if (!an || !an->enabled() || an->currentState().empty()) return false;
  pc::Pose p;
  if (!art->pose(an->currentState(), an->stateTime(), p)) return false;
  pose = Mat4::trs(p.offset, p.rotation, p.scale);
  if (carriesCameras) *carriesCameras = p.carriesCameras;
  return true;
}

Mat4 plainLocal(const pc::GameObject& obj) {
  const pc::Transform& t = obj.transform();
  return Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
}

Mat4 localMatrix(pc::GameObject& obj, pc::ArtLibrary* art) {
  Mat4 m = plainLocal(obj), pose;
  return findPose(obj, art, pose) ? m * pose : m;
}

// A camera rig riding on an animated chicken must not hop with it.
bool holdsCamera(const pc::GameObject& obj) {
  if (obj.getComponent<pc::Camera>()) return true;
  for (pc::Transform* ch : obj.transform().children())
    if (holdsCamera(*ch->gameObject())) return true;
  return false;
}

struct Walker {
  pc::Engine& engine;
  pc::ArtLibrary* art;
  SceneFrame& out;
  float aspect;
  double now;
  int bestDepth = -1000000;

  void visit(pc::GameObject& obj, const Mat4& parent) {
    if (!obj.activeSelf() || obj.pendingDestroy()) return;
    if (obj.getComponent<pc::Canvas>()) return;  // the interface pass draws canvases
    Mat4 plain = parent * plainLocal(obj), pose;
    bool carries = false;
    bool posed = findPose(obj, art, pose, &carries);
    Mat4 world = posed ? plain * pose : plain;
    for (auto& c : obj.components()) {
      if (!c->alive() || !c->enabled()) continue;
      if (auto* mr = dynamic_cast<pc::MeshRenderer*>(c.get())) {
        if (!mr->mesh.empty()) out.meshes.push_back({&mr->mesh, world, mr->tint, mr->castShadow});
      } else if (auto* ps = dynamic_cast<pc::ParticleSystem*>(c.get())) {
        if (ps->isPlaying()) out.emitters.push_back({ps, world, static_cast<float>(now - ps->startedAt())});
      } else if (auto* cam = dynamic_cast<pc::Camera*>(c.get())) {
        if (!out.camera.found || cam->depth > bestDepth) {
          bestDepth = cam->depth;
          out.camera = makeCameraView(*cam, world, aspect);
        }
      }
    }
    for (pc::Transform* ch : obj.transform().children()) {
      pc::GameObject& c = *ch->gameObject();
      visit(c, posed && !carries && holdsCamera(c) ? plain : world);
    }
  }
};

}  // namespace

CameraView makeCameraView(const pc::Camera& cam, const Mat4& world, float aspect) {
  CameraView v;
  v.found = true;
  v.eye = world.translation();
  v.right = world.transformDir({1, 0, 0}).normalized();
  v.up = world.transformDir({0, 1, 0}).normalized();
  v.forward = world.transformDir({0, 0, 1}).normalized();
  v.background = cam.background;
  v.nearClip = cam.nearClip;
  v.farClip = cam.farClip;
  v.view = Mat4::view(v.eye, v.right, v.up, v.forward);
  if (cam.orthographic) {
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
  for (pc::GameObject* obj : engine.allObjects())
    if (!obj->transform().parent()) w.visit(*obj, Mat4::identity());
}

Mat4 worldMatrixOf(pc::GameObject& obj, pc::ArtLibrary* art) {
  Mat4 m = localMatrix(obj, art);
  bool camera = holdsCamera(obj);
  for (pc::Transform* p = obj.transform().parent(); p; p = p->parent()) {
    Mat4 pose;
    bool carries = false;
    bool posed = findPose(*p->gameObject(), art, pose, &carries);
    Mat4 local = plainLocal(*p->gameObject());
    m = (posed && (carries || !camera) ? local * pose : local) * m;
    camera = camera || p->gameObject()->getComponent<pc::Camera>();
  }
  return m;
}

}  // namespace render
