#pragma once
// Reads the scene tree once per frame into flat lists the passes draw: mesh instances with
// world matrices (animator poses applied), particle emitters, the camera, the canvases.
// Nothing here touches GL, so tests can check it headless.
#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/art_library.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "render/mat4.h"

namespace render {

struct MeshInstance {
  const std::string* mesh;
  Mat4 world;
  pc::Color tint;
  bool castShadow;
};

struct Emitter {
  const pc::ParticleSystem* system;
  Mat4 world;
  float age;  // seconds since it started
};

struct CameraView {
  bool found = false;
  pc::Vec3 eye, right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
  Mat4 view, proj, viewProj;
  pc::Color background = pc::Color::hex(0x8fd3ff);
  float nearClip = 0.3f, farClip = 200.f;
};

struct SceneFrame {
  std::vector<MeshInstance> meshes;
  std::vector<Emitter> emitters;
  CameraView camera;
  // The canvases the interface pass draws, as pc::topCanvases lists them: enabled ones on active
  // objects and not inside another canvas, in the engine's object order, then sorted (stably)
  // by their sorting order.
  std::vector<std::pair<pc::GameObject*, pc::Canvas*>> canvases;
  // What the walk reads of each component class it has met (kept across frames: a class's
  // type_info lives as long as the program).
  std::unordered_map<const std::type_info*, uint8_t> componentKinds;
  void clear() {
    meshes.clear();
    emitters.clear();
    canvases.clear();
    camera = {};
  }
};

// Builds the view of a camera object's world matrix for a screen of `aspect`.
CameraView makeCameraView(const pc::Camera& cam, const Mat4& world, float aspect);

// Walks every active object outside canvases, and lists the canvases. The camera is the enabled
// one with the highest depth (the first found on a tie).
void collectScene(pc::Engine& engine, pc::ArtLibrary* art, float aspect, SceneFrame& out);

// The world matrix of an object as the renderer sees it (poses of animated ancestors included).
Mat4 worldMatrixOf(pc::GameObject& obj, pc::ArtLibrary* art);

}  // namespace render
