/*
 * Draws one frame of the scene and its interface with OpenGL. render() collects the scene, builds
 * the interface's vertices and renders the portraits they asked for into the atlas. It then sorts
 * the visible meshes into per-mesh instance lists and draws opaque meshes, blob shadows,
 * transparent meshes, particles, world labels and screen canvases, in that order. The lists live
 * in Impl and are reused, so each must be emptied once per frame or old instances would be drawn
 * again. init() has to succeed before render(), and shutdown() needs the same GL context.
 */
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/art_library.h"
#include "render/atlas.h"
#include "render/gl_util.h"
#include "render/mesh_cache.h"
#include "render/particles.h"
#include "render/scene_walk.h"
#include "render/shaders.h"
#include "render/text.h"
#include "render/ui_draw.h"
#include "engine/ui_layout.h"

namespace render {

namespace {
// Shadow vertices carry x and z but no height; the shadow program gets this one as a uniform, a
// little above y = 0.
constexpr float kGroundY = 0.02f;
constexpr float kDetailPixels = 3.f;
const pc::Vec3 kLightDir = pc::Vec3{0.35f, -0.85f, -0.4f}.normalized();

// init() fills this by position, so the order of the fields must match its list of
// glGetUniformLocation calls.
struct MeshUniforms {
  GLint viewProj, lightDir, lightColor, sky, ground, camPos, fog, fogColor;
};
}  // namespace

// A GL name of 0 means not created, which is what shutdown() tests for. A uniform location of -1
// is ignored by the glUniform calls, so a uniform that the shader compiler dropped needs no
// special case.
struct Renderer::Impl {
  RendererOptions options;
  std::string warning;
  RenderStats stats;
  GLuint meshProgram = 0, shadowProgram = 0, particleProgram = 0, uiProgram = 0, uiPlainProgram = 0;
  MeshUniforms mu{};
  GLint shadowViewProj = -1, shadowGround = -1;
  GLint particleViewProj = -1, particleRight = -1, particleUp = -1;
  GLint uiTransform = -1, uiAtlas = -1, uiPlainTransform = -1;
  GLuint instanceBuffer = 0, quadBuffer = 0, shadowVao = 0, shadowBuffer = 0, particleVao = 0, particleInstances = 0;
  GLuint uiVao = 0, uiBuffer = 0, portraitFbo = 0, portraitDepth = 0;
  MeshCache meshes;
  Atlas atlas;
  Fonts fonts;
  bool fontsReady = false;
  SceneFrame frame;
  // Reused every frame.
  // Per mesh, its instances' 20 floats each; those in opaqueFar are drawn without their details.
  std::unordered_map<const GpuMesh*, std::vector<float>> opaque, opaqueFar, transparent;
  // The instances of one pass back to back, 20 floats each (a 4x4 matrix, then the tint), so that
  // a pass needs a single buffer upload.
  std::vector<float> instanceData;
  std::vector<float> shadowData;  // six corners a shadow, each x, z, corner x, corner y, strength
  // Opaque wide meshes drawn slab by slab: per instance its 20 floats and its visible slabs.
  struct ChunkedInstance {
    const GpuMesh* mesh;
    float distance;  // of the nearest visible slab, for drawing near ones first
    // `data` counts floats into chunkedData; the other two bound a half-open stretch of
    // chunkRanges. They are indices and not pointers because both vectors still grow while
    // instances are queued.
    size_t data, rangesBegin, rangesEnd;
  };
  std::vector<ChunkedInstance> chunked;
  std::vector<float> chunkedData;
  std::vector<std::pair<GLsizei, GLsizei>> chunkRanges, detailRanges;  // first index, count
  // A slab's details (each under kDetailEdge) are drawn while they would stand at least
  // kDetailPixels tall: out to this many kDetailEdge lengths away.
  float detailReach = 0;
  // A car's or a chicken's details (lamps, eyes) are left out only beyond both that reach and
  // this distance, where the fog has taken more than half of their colour.
  float fogHalf = 0;
  std::vector<ParticleQuad> particles;
  EffectLooks effectLooks;
  std::vector<MeshInstance> effectMeshes;
  std::vector<UiVertex> ui;
  std::vector<UiDraw> uiDraws;  // per interface triangle: how it is drawn
  GLuint bilinearSampler = 0;   // the atlas read from its first level only

  bool init(std::string& error);
  void drawPortraits(pc::ArtLibrary* art);
  using Groups = std::unordered_map<const GpuMesh*, std::vector<float>>;
  void drawMeshGroups(Groups& groups, Groups* farGroups, bool withChunked);
  void queueInstance(const MeshInstance& m, pc::ArtLibrary* art, const CameraView& cam, const Frustum& frustum,
                     float cullDistance);
  void setMeshUniforms(const CameraView& cam, float fogStart, float fogEnd);
  void drawUi(const Mat4& transform, bool screenPixels);
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
Renderer::~Renderer() = default;

const std::string& Renderer::warning() const { return impl_->warning; }
const RenderStats& Renderer::stats() const { return impl_->stats; }

bool Renderer::init(const RendererOptions& options, std::string& error) {
  impl_->options = options;
  return impl_->init(error);
}

// Builds the programs first, then buffers and vertex arrays, the atlas, the fonts and the portrait
// target. A failing step returns false at once and leaves what was already made for shutdown() to
// delete. Fonts that do not load only set `warning`.
bool Renderer::Impl::init(std::string& error) {
  bool desk = options.desktopGL;
  meshProgram = buildProgram(shaders::kMeshVS, shaders::kMeshFS, desk, error);
  if (!meshProgram) return false;
  shadowProgram = buildProgram(shaders::kShadowVS, shaders::kShadowFS, desk, error);
  if (!shadowProgram) return false;
  particleProgram = buildProgram(shaders::kParticleVS, shaders::kParticleFS, desk, error);
  if (!particleProgram) return false;
  uiProgram = buildProgram(shaders::kUiVS, shaders::kUiFS, desk, error);
  if (!uiProgram) return false;
  uiPlainProgram = buildProgram(shaders::kUiVS, shaders::kUiPlainFS, desk, error);
  if (!uiPlainProgram) return false;
  uiPlainTransform = glGetUniformLocation(uiPlainProgram, "uTransform");
  mu = {glGetUniformLocation(meshProgram, "uViewProj"),      glGetUniformLocation(meshProgram, "uLightDir"),
        glGetUniformLocation(meshProgram, "uLightColor"),    glGetUniformLocation(meshProgram, "uSkyAmbient"),
        glGetUniformLocation(meshProgram, "uGroundAmbient"), glGetUniformLocation(meshProgram, "uCamPos"),
        glGetUniformLocation(meshProgram, "uFog"),           glGetUniformLocation(meshProgram, "uFogColor")};
  shadowViewProj = glGetUniformLocation(shadowProgram, "uViewProj");
  shadowGround = glGetUniformLocation(shadowProgram, "uGroundY");
  particleViewProj = glGetUniformLocation(particleProgram, "uViewProj");
  particleRight = glGetUniformLocation(particleProgram, "uCamRight");
  particleUp = glGetUniformLocation(particleProgram, "uCamUp");
  uiTransform = glGetUniformLocation(uiProgram, "uTransform");
  uiAtlas = glGetUniformLocation(uiProgram, "uAtlas");

  glGenBuffers(1, &instanceBuffer);
  // A unit quad (two triangles) for the particles.
  const float corners[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glGenBuffers(1, &quadBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  // Sets up a vertex array with two sources: the quad's corners at location 0, advancing per
  // vertex, and the `sizes` from location 1 on, advancing per instance through the divisor of 1.
  // glVertexAttribPointer records the buffer bound at that moment, which is why the binding can
  // change halfway. For the particles, {4, 4} puts location 1 at byte 0 and location 2 at byte 16
  // of a 32-byte stride, the layout of ParticleQuad.
  auto quadVao = [&](GLuint& vao, GLuint& inst, int perInstance, std::initializer_list<int> sizes) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &inst);
    glBindBuffer(GL_ARRAY_BUFFER, inst);
    GLuint loc = 1;
    size_t off = 0;
    for (int s : sizes) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, s, GL_FLOAT, GL_FALSE, perInstance * static_cast<GLsizei>(sizeof(float)),
                            reinterpret_cast<void*>(off));
      glVertexAttribDivisor(loc, 1);
      off += static_cast<size_t>(s) * sizeof(float);
      ++loc;
    }
    glBindVertexArray(0);
  };
  glGenVertexArrays(1, &shadowVao);
  glBindVertexArray(shadowVao);
  glGenBuffers(1, &shadowBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, shadowBuffer);
  glEnableVertexAttribArray(0);
  // Five floats a vertex: the first four go to location 0 in one attribute, the strength at byte
  // 16 to location 1. queueInstance must write them in this order.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);
  quadVao(particleVao, particleInstances, 8, {4, 4});

  glGenVertexArrays(1, &uiVao);
  glBindVertexArray(uiVao);
  glGenBuffers(1, &uiBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  // GL_TRUE turns each colour byte into 0 to 1, so the shader sees 255 as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glBindVertexArray(0);

  if (!atlas.init(error)) return false;
  // While bound to a texture unit, a sampler object overrides the texture's own filters, so drawUi
  // can switch filtering per draw without touching the atlas.
  glGenSamplers(1, &bilinearSampler);
  glSamplerParameteri(bilinearSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(bilinearSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(bilinearSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(bilinearSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  std::string fontError;
  if (fonts.load(options.fontRegular, options.fontBold, fontError)) {
    int x, y;
    if (atlas.allocate(Fonts::kBitmap, Fonts::kBitmap, x, y)) {
      atlas.uploadAlpha(x, y, Fonts::kBitmap, Fonts::kBitmap, fonts.bitmap().data());
      fonts.placeInAtlas(x, y, Atlas::kSize);
      if (!options.fontFallback.empty()) fonts.setFallback(options.fontFallback, &atlas);
      fontsReady = true;
    }
  } else {
    warning = fontError + "; text is not drawn";
  }

  glGenFramebuffers(1, &portraitFbo);
  glGenRenderbuffers(1, &portraitDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, portraitDepth);
  // As large as the atlas because a framebuffer can be drawn to only where all its attachments
  // overlap, and a portrait's cell may lie anywhere in the atlas.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, Atlas::kSize, Atlas::kSize);
  // GL keeps an error until it is read, so this one check also catches failures of the setup calls
  // above.
  GLenum e = glGetError();
  if (e != GL_NO_ERROR) {
    error = "GL error " + std::to_string(e) + " while setting up the renderer";
    return false;
  }
  return true;
}

// Call it while the GL context is current. Names still 0, as after an init() that stopped early,
// are skipped.
void Renderer::shutdown() {
  auto& d = *impl_;
  d.meshes.clear();
  d.atlas.shutdown();
  for (GLuint p : {d.meshProgram, d.shadowProgram, d.particleProgram, d.uiProgram, d.uiPlainProgram})
    if (p) glDeleteProgram(p);
  for (GLuint b : {d.instanceBuffer, d.quadBuffer, d.shadowBuffer, d.particleInstances, d.uiBuffer})
    if (b) glDeleteBuffers(1, &b);
  for (GLuint v : {d.shadowVao, d.particleVao, d.uiVao})
    if (v) glDeleteVertexArrays(1, &v);
  if (d.portraitFbo) glDeleteFramebuffers(1, &d.portraitFbo);
  if (d.portraitDepth) glDeleteRenderbuffers(1, &d.portraitDepth);
  if (d.bilinearSampler) glDeleteSamplers(1, &d.bilinearSampler);
  d.bilinearSampler = 0;
  d.meshProgram = d.shadowProgram = d.particleProgram = d.uiProgram = d.uiPlainProgram = 0;
}

// glUniform calls act on the program in use, so it is bound first. It also stays bound afterwards,
// and drawMeshGroups relies on that, since it binds no program itself.
void Renderer::Impl::setMeshUniforms(const CameraView& cam, float fogStart, float fogEnd) {
  glUseProgram(meshProgram);
  glUniformMatrix4fv(mu.viewProj, 1, GL_FALSE, cam.viewProj.m);
  glUniform3f(mu.lightDir, kLightDir.x, kLightDir.y, kLightDir.z);
  glUniform3f(mu.lightColor, 0.5f, 0.48f, 0.44f);
  glUniform3f(mu.sky, 0.6f, 0.62f, 0.68f);
  glUniform3f(mu.ground, 0.42f, 0.4f, 0.4f);
  glUniform3f(mu.camPos, cam.eye.x, cam.eye.y, cam.eye.z);
  glUniform2f(mu.fog, fogStart, fogEnd);
  // The fog is the background moved a quarter of the way to white: a channel of 0.4 becomes 0.55.
  pc::Color fc = lerp(cam.background, pc::Color::white(), 0.25f);
  glUniform3f(mu.fogColor, fc.r, fc.g, fc.b);
}

// Renders each requested mesh into its own cell of the atlas texture. The caller's framebuffer is
// put back at the end, but viewport, culling, front face and mesh uniforms are not, so the scene
// has to set its own afterwards.
void Renderer::Impl::drawPortraits(pc::ArtLibrary* art) {
  auto pending = atlas.takePendingPortraits();
  if (pending.empty()) return;
  GLint prevFbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, portraitFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, atlas.texture(), 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, portraitDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    // glClear leaves the depth buffer alone while the depth mask is off, so the mask has to be on
    // before the first cell is cleared.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    for (auto& p : pending) {
      const GpuMesh& m = meshes.get(p.mesh, art);
      glViewport(p.x, p.y, p.size, p.size);
      // The viewport does not limit glClear; without the scissor, clearing one cell would wipe the
      // whole atlas.
      glScissor(p.x, p.y, p.size, p.size);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      // Head and shoulders from the front, a little from the side and above.
      float h = m.boundsMax.y - m.boundsMin.y;
      // Aim and eye distance both scale with the mesh's height, so small and large figures fill
      // the same share of the cell. For a figure 2 high standing on y = 0, the target is at y =
      // 1.24 and the eye is 1.155 to the side, 0.63 above and 3.36 in front of it.
      pc::Vec3 target{0, m.boundsMin.y + h * 0.62f, 0};
      pc::Vec3 eye = target + pc::Vec3{0.55f, 0.3f, 1.6f} * (h * 1.05f);
      pc::Vec3 f = (target - eye).normalized();
      pc::Vec3 r = pc::cross(pc::Vec3::up(), f).normalized();
      pc::Vec3 u = pc::cross(f, r);
      CameraView cam;
      cam.eye = eye;
      cam.view = Mat4::view(eye, r, u, f);
      Mat4 flip;  // atlas rows run top-down
      flip.m[5] = -1;
      cam.proj = flip * Mat4::perspective(30.f, 1.f, 0.1f, 50.f);
      cam.viewProj = cam.proj * cam.view;
      cam.background = pc::Color::white();
      glFrontFace(GL_CCW);  // the flip undoes the usual mirror
      // Fog that starts at 1000 lies far behind the far plane at 50, so portraits show none.
      setMeshUniforms(cam, 1000.f, 2000.f);
      float inst[20];
      std::copy(Mat4::identity().m, Mat4::identity().m + 16, inst);
      inst[16] = inst[17] = inst[18] = inst[19] = 1.f;
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
      glBufferData(GL_ARRAY_BUFFER, sizeof inst, inst, GL_STREAM_DRAW);
      glBindVertexArray(m.vao);
      MeshCache::bindInstances(instanceBuffer, 0);
      glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    }
    glDisable(GL_SCISSOR_TEST);
    atlas.touch();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
}

// Sends one instance along one of three ways: dropped when out of range or view; cut into visible
// slabs when the mesh has chunks and is opaque; otherwise added whole to the transparent,
// opaqueFar or opaque group of its mesh. Only opaque instances drawn whole can get a blob shadow.
void Renderer::Impl::queueInstance(const MeshInstance& mi, pc::ArtLibrary* art, const CameraView& cam,
                                   const Frustum& frustum, float cullDistance) {
  const GpuMesh& m = meshes.get(*mi.mesh, art);
  pc::Vec3 sx = mi.world.transformDir({1, 0, 0}), sy = mi.world.transformDir({0, 1, 0}),
           sz = mi.world.transformDir({0, 0, 1});
  // The longest transformed axis is used so that the sphere still encloses the mesh under uneven
  // scaling: with scales 1, 2 and 1, a radius of 1 becomes 2.
  float scale = std::max({sx.length(), sy.length(), sz.length()});
  pc::Vec3 c = mi.world.transformPoint(m.center);
  float radius = m.radius * scale;
  // Negative while the camera is inside the sphere, which passes the distance test as it should.
  const float distance = pc::distance(c, cam.eye) - radius;  // to the bounds' sphere
  if (distance > cullDistance || !frustum.sphereVisible(c, radius) || scale < 1e-6f) {
    ++stats.culled;
    return;
  }
  bool transparentDraw = m.transparent || mi.tint.a < 0.999f;
  if (!transparentDraw && !m.chunks.empty()) {
    // Both begin values are taken before anything is appended for this instance; rangesEnd is
    // filled in once its slabs are known. 1e30 lets the first visible slab set the distance.
    ChunkedInstance ci{&m, 1e30f, chunkedData.size(), chunkRanges.size(), 0};
    // Adjacent ranges go in one draw; the details of the slabs near enough follow the rest.
    auto add = [](std::vector<std::pair<GLsizei, GLsizei>>& ranges, size_t begin, GLsizei first, GLsizei count) {
      if (count == 0) return;
      if (begin < ranges.size() && ranges.back().first + ranges.back().second == first)
        ranges.back().second += count;
      else
        ranges.push_back({first, count});
    };
    detailRanges.clear();
    for (const GpuMesh::Chunk& ch : m.chunks) {
      pc::Vec3 cc = mi.world.transformPoint(ch.center);
      float cr = ch.radius * scale, dist = pc::distance(cc, cam.eye) - cr;
      if (dist > cullDistance || !frustum.sphereVisible(cc, cr)) continue;
      ci.distance = std::min(ci.distance, dist);
      add(chunkRanges, ci.rangesBegin, ch.first, ch.count);
      // detailRanges holds this instance alone, hence a begin of 0. The ranges are collected apart
      // because detail indices lie behind all larger triangles; mixed in, they would break up the
      // runs that add() joins.
      if (dist < kDetailEdge * scale * detailReach) add(detailRanges, 0, ch.detailFirst, ch.detailCount);
    }
    chunkRanges.insert(chunkRanges.end(), detailRanges.begin(), detailRanges.end());
    ci.rangesEnd = chunkRanges.size();
    // The whole mesh's sphere can touch the view while no slab's does. Nothing has been added to
    // chunkedData yet, so returning here leaves the lists consistent.
    if (ci.rangesEnd == ci.rangesBegin) {
      ++stats.culled;
      return;
    }
    chunkedData.insert(chunkedData.end(), mi.world.m, mi.world.m + 16);
    chunkedData.insert(chunkedData.end(), {mi.tint.r, mi.tint.g, mi.tint.b, mi.tint.a});
    chunked.push_back(ci);
    ++stats.instances;
    return;
  }
  // Only a mesh that has details to leave out can count as far; for the others both groups would
  // draw the same indices, in two draws instead of one.
  const bool far = !transparentDraw && m.farCount < m.indexCount &&
                   distance > std::max(kDetailEdge * scale * detailReach, fogHalf);
  // Grouping by the mesh's address is what lets drawMeshGroups draw its instances with one call.
  auto& bucket = (transparentDraw ? transparent : far ? opaqueFar : opaque)[&m];
  bucket.insert(bucket.end(), mi.world.m, mi.world.m + 16);
  bucket.insert(bucket.end(), {mi.tint.r, mi.tint.g, mi.tint.b, mi.tint.a});
  ++stats.instances;
  if (mi.castShadow && !m.ground && !transparentDraw) {
    pc::Vec3 feet = mi.world.translation();
    float height = std::max(0.f, feet.y);
    // Shadows belong to things near the ground: an origin 4 or more up, or 0.5 or more below y =
    // 0, casts none.
    if (feet.y > -0.5f && height < 4.f) {
      pc::Vec3 ext = m.boundsMax - m.boundsMin;
      // The heading of the mesh's x axis seen from above. Turning (lx, 0) by it gives (lx * cs, lx
      // * sn), so the quad lies along the mesh.
      float yaw = std::atan2(sx.z, sx.x);
      // Fades in a straight line with height: 0.42 on the ground, 0.315 at height 1, nothing at 4.
      float strength = 0.42f * (1.f - height / 4.f);
      // These are half sizes, so 0.62 of the full extent reaches a bit past the mesh: one 2 wide
      // gets a shadow 2.48 wide. The lower limit keeps thin things from losing theirs.
      const float hx = std::max(0.25f, ext.x * sx.length() * 0.62f), hz = std::max(0.25f, ext.z * sz.length() * 0.62f);
      const float cs = std::cos(yaw), sn = std::sin(yaw);
      static constexpr float kCorners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
      for (const auto& k : kCorners) {
        const float lx = k[0] * hx, lz = k[1] * hz;
        // Placed under the centre of the bounds, not the origin, which may lie off to one side.
        // The corner signs go along unturned, as coordinates within the quad.
        shadowData.insert(shadowData.end(), {c.x + (lx * cs - lz * sn), c.z + (lx * sn + lz * cs), k[0], k[1], strength});
      }
    }
  }
}

// Joins the groups into one upload and draws each mesh once with all its instances. Expects the
// mesh program in use with its uniforms set. `farGroups` may be null; `withChunked` adds the
// instances that were cut into slabs.
void Renderer::Impl::drawMeshGroups(Groups& groups, Groups* farGroups, bool withChunked) {
  instanceData.clear();
  struct Draw {
    const GpuMesh* mesh;
    size_t offset, instances;
    GLsizei indices;
  };
  std::vector<Draw> draws;
  for (Groups* g : {&groups, farGroups}) {
    if (!g) continue;
    for (auto& [mesh, data] : *g) {
      if (data.empty()) continue;
      // The offset is in bytes, taken before the data is appended: after a first group of 3
      // instances (60 floats), the second starts at byte 240.
      draws.push_back({mesh, instanceData.size() * sizeof(float), data.size() / 20,
                       g == farGroups ? mesh->farCount : mesh->indexCount});
      instanceData.insert(instanceData.end(), data.begin(), data.end());
      // Emptied here and not at the start of the frame. The map entry and its capacity stay, so a
      // mesh seen again needs no new allocation.
      data.clear();
    }
  }
  // Slab instances follow the grouped ones in the same buffer; ci.data counts from here.
  const size_t chunkedOffset = instanceData.size() * sizeof(float);
  if (withChunked) instanceData.insert(instanceData.end(), chunkedData.begin(), chunkedData.end());
  if (draws.empty() && (!withChunked || chunked.empty())) return;
  // Small things first, the ground strips last: what stands on the ground hides its pixels
  // from the depth test before the strips would shade them (the software rasterizer is fill bound).
  std::stable_sort(draws.begin(), draws.end(),
                   [](const Draw& a, const Draw& b) { return !a.mesh->ground && b.mesh->ground; });
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)), instanceData.data(),
               GL_STREAM_DRAW);
  for (const Draw& dr : draws) {
    glBindVertexArray(dr.mesh->vao);
    // Each draw's instances start at another byte of the shared buffer, so the attribute pointers
    // are set again every time.
    MeshCache::bindInstances(instanceBuffer, dr.offset);
    glDrawElementsInstanced(GL_TRIANGLES, dr.indices, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(dr.instances));
    ++stats.drawCalls;
  }
  if (!withChunked) return;
  // The wide strips last and nearest first, only their slabs in view.
  std::sort(chunked.begin(), chunked.end(),
            [](const ChunkedInstance& a, const ChunkedInstance& b) { return a.distance < b.distance; });
  // Sorting moved only these records; their indices still lead to the right floats and ranges.
  for (const ChunkedInstance& ci : chunked) {
    glBindVertexArray(ci.mesh->vao);
    MeshCache::bindInstances(instanceBuffer, chunkedOffset + ci.data * sizeof(float));
    for (size_t r = ci.rangesBegin; r < ci.rangesEnd; ++r) {
      // The pointer argument is a byte offset into the bound index buffer: first index 300 means
      // byte 1200, as indices are 32 bits wide.
      glDrawElementsInstanced(GL_TRIANGLES, chunkRanges[r].second, GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(static_cast<size_t>(chunkRanges[r].first) * sizeof(uint32_t)), 1);
      ++stats.drawCalls;
    }
  }
}

// Draws the triangles in `ui` and empties it. Their order is kept, because later ones are painted
// over earlier ones. Blending and depth state are the caller's to set.
void Renderer::Impl::drawUi(const Mat4& transform, bool screenPixels) {
  if (ui.empty()) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas.texture());
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.size() * sizeof(UiVertex)), ui.data(), GL_STREAM_DRAW);
  // Long runs of plain triangles (all on the white texel: the warning glow, bars) go through
  // the program that reads no texture, and sprites and text drawn at their size or larger
  // through a sampler without mipmaps, since sampling is most of a pixel's cost in a software
  // rasterizer; short plain runs stay in the textured draws, as every draw and program switch
  // costs too.
  constexpr size_t kMinPlainRun = 96;  // vertices
  classifyUi(ui, atlas.whiteU(), atlas.whiteV(), Atlas::kSize, screenPixels, kMinPlainRun, uiDraws);
  const size_t triangles = uiDraws.size();
  // 0 matches neither program, so the first run binds one and sets its transform. Each program
  // keeps its own uniforms, so a switch sets them again.
  GLuint current = 0;
  for (size_t t = 0; t < triangles;) {
    // One entry per triangle, so positions are tripled for glDrawArrays: 40 plain triangles
    // followed by 20 textured ones give vertices 0 to 119 in one draw and 120 to 179 in the next.
    UiDraw kind = uiDraws[t];
    size_t end = t;
    while (end < triangles && uiDraws[end] == kind) ++end;
    bool p = kind == UiDraw::Plain;
    GLuint program = p ? uiPlainProgram : uiProgram;
    if (program != current) {
      glUseProgram(program);
      glUniformMatrix4fv(p ? uiPlainTransform : uiTransform, 1, GL_FALSE, transform.m);
      if (!p) glUniform1i(uiAtlas, 0);
      current = program;
    }
    if (!p) glBindSampler(0, kind == UiDraw::Magnified ? bilinearSampler : 0);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(t * 3), static_cast<GLsizei>((end - t) * 3));
    ++stats.drawCalls;
    t = end;
  }
  // A bound sampler would go on overriding the filters of whatever texture is read from unit 0
  // next.
  glBindSampler(0, 0);
  stats.uiVertices += static_cast<int>(ui.size());
  ui.clear();
}

void Renderer::render(pc::Engine& engine, int width, int height) {
  auto& d = *impl_;
  d.stats = {};
  if (width <= 0 || height <= 0) return;
  pc::ArtLibrary* art = engine.service<pc::ArtLibrary>();
  float aspect = static_cast<float>(width) / static_cast<float>(height);
  collectScene(engine, art, aspect, d.frame);
  const CameraView& cam = d.frame.camera;
  double now = engine.time().time();

  // Interface first (on the CPU): sprites it asks for may need portraits drawn before use.
  UiBuilder builder(d.atlas, d.fonts, art);
  const auto& canvases = d.frame.canvases;
  // Each screen canvas has a list and a draw of its own, in the order of the frame's canvases;
  // world labels share one list, since one camera matrix serves them all.
  std::vector<std::vector<UiVertex>> screenUi;
  std::vector<UiVertex> worldUi;
  for (auto& [obj, canvas] : canvases) {
    if (canvas->mode == pc::Canvas::Mode::Screen) {
      screenUi.emplace_back();
      builder.buildScreen(*obj, *canvas, width, height, now, screenUi.back());
    } else if (cam.found) {
      // Labels above a chicken stay upright and readable whatever pose the chicken is in.
      Mat4 world = worldMatrixOf(*obj, nullptr);
      pc::Vec3 p = world.translation();
      // Labels 60 or more from the eye, or whose 2-unit sphere is out of view, are not built,
      // which saves their layout as well as their drawing.
      if (pc::distance(p, cam.eye) < 60.f && Frustum(cam.viewProj).sphereVisible(p, 2.f))
        builder.buildWorld(*obj, *canvas, world, cam, now, worldUi);
    }
  }
  // Has to follow the builders, which queue the portraits, and come before the viewport and
  // culling below, which it changes.
  d.drawPortraits(art);
  d.atlas.flush();

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  pc::Color bg = cam.found ? cam.background : pc::Color::hex(0x8fd3ff);
  glClearColor(bg.r, bg.g, bg.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (cam.found) {
    // The end of the fog is also the cull distance for meshes and emitters. With a far clip of 95
    // or more, the fog runs from 42.75 to 95.
    float fogEnd = std::min(cam.farClip, 95.f), fogStart = fogEnd * 0.45f;
    Frustum frustum(cam.viewProj);
    // A detail kDetailEdge long at distance D stands kDetailEdge * proj[5] / D half-heights tall.
    d.detailReach = cam.proj.m[5] * 0.5f * static_cast<float>(height) / kDetailPixels;
    // For fog from 42.75 to 95 this is about 79.7.
    d.fogHalf = fogStart + std::sqrt(0.5f) * (fogEnd - fogStart);  // the shader mixes by fog²
    // These lists are emptied here; the mesh groups are emptied by drawMeshGroups as it reads
    // them.
    d.shadowData.clear();
    d.particles.clear();
    d.effectMeshes.clear();
    d.chunked.clear();
    d.chunkedData.clear();
    d.chunkRanges.clear();
    for (const MeshInstance& mi : d.frame.meshes) d.queueInstance(mi, art, cam, frustum, fogEnd);
    for (const Emitter& e : d.frame.emitters)
      if (pc::distance(e.world.translation(), cam.eye) < fogEnd)
        if (const pc::EffectLook* fx = d.effectLooks.get(e.system->effect, art))
          emitParticles(e, *fx, d.particles, d.effectMeshes);
    // Must come before the first pass, so that effect meshes are sorted into the same groups as
    // the scene's.
    for (const MeshInstance& mi : d.effectMeshes) d.queueInstance(mi, art, cam, frustum, fogEnd);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the scene is left-handed; the view mirrors it
    glDisable(GL_BLEND);
    d.setMeshUniforms(cam, fogStart, fogEnd);
    d.drawMeshGroups(d.opaque, &d.opaqueFar, true);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces still test against the opaque depth but write none, so one of them cannot
    // hide another that is drawn later.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (!d.shadowData.empty()) {
      glUseProgram(d.shadowProgram);
      glUniformMatrix4fv(d.shadowViewProj, 1, GL_FALSE, cam.viewProj.m);
      glUniform1f(d.shadowGround, kGroundY);
      glBindVertexArray(d.shadowVao);
      glBindBuffer(GL_ARRAY_BUFFER, d.shadowBuffer);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.shadowData.size() * sizeof(float)), d.shadowData.data(),
                   GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(d.shadowData.size() / 5));
      ++d.stats.drawCalls;
    }
    // The shadow pass may have left its own program in use, and drawMeshGroups needs the mesh
    // program.
    d.setMeshUniforms(cam, fogStart, fogEnd);
    d.drawMeshGroups(d.transparent, nullptr, false);
    if (!d.particles.empty()) {
      glUseProgram(d.particleProgram);
      glUniformMatrix4fv(d.particleViewProj, 1, GL_FALSE, cam.viewProj.m);
      glUniform3f(d.particleRight, cam.right.x, cam.right.y, cam.right.z);
      glUniform3f(d.particleUp, cam.up.x, cam.up.y, cam.up.z);
      glBindVertexArray(d.particleVao);
      glBindBuffer(GL_ARRAY_BUFFER, d.particleInstances);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.particles.size() * sizeof(ParticleQuad)),
                   d.particles.data(), GL_STREAM_DRAW);
      glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(d.particles.size()));
      d.stats.particles = static_cast<int>(d.particles.size());
      ++d.stats.drawCalls;
    }
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the atlas is premultiplied
    // Drawn with the depth test still on, so nearer opaque things cover the labels.
    d.ui = std::move(worldUi);
    d.drawUi(cam.viewProj, false);
  }

  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Screen canvases are laid out in pixels with y running up from the bottom left corner.
  Mat4 pixels = Mat4::ortho(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
  for (auto& verts : screenUi) {
    d.ui = std::move(verts);
    d.drawUi(pixels, true);
  }
  // Turns depth writes back on after the blended passes, so the frame does not end with them off.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// Returns the frame as RGBA with the top row first, whereas GL delivers the bottom row first. It
// reads the framebuffer bound at the time, so call it after render() and before the buffers are
// swapped, when the back buffer's contents become undefined.
std::vector<uint8_t> Renderer::readPixels(int width, int height) const {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  std::vector<uint8_t> flipped(px.size());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy(px.begin() + static_cast<long>(row * static_cast<size_t>(y)),
              px.begin() + static_cast<long>(row * (static_cast<size_t>(y) + 1)),
              flipped.begin() + static_cast<long>(row * static_cast<size_t>(height - 1 - y)));
  // Blending leaves varying alpha in the framebuffer; 255 makes the picture opaque for whoever
  // saves or shows it.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return flipped;
}

}  // namespace render
