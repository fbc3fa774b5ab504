#pragma once
// The forward renderer: reads the engine's scene tree each frame and draws it. It owns GPU
// copies of the art and nothing of the game's state.
//
// Passes: opaque meshes (instanced, one directional light, soft ambient, distance fog, frustum
// and distance culling) → blob shadows → transparent meshes → particles → world canvases →
// screen canvases. Needs a current GL ES 3.0 (or desktop GL 3.3 core) context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace render {

struct RenderStats {
  int drawCalls = 0;
  int instances = 0;  // mesh instances drawn
  int culled = 0;     // mesh instances skipped by culling
  int particles = 0;
  int uiVertices = 0;
};

struct RendererOptions {
  std::string fontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string fontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  // Characters both faces lack (CJK and more) come from here, read only when a text needs one;
  // empty or missing: such characters show as '?'.
  std::string fontFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
  bool desktopGL = false;  // the context is desktop GL 3.3 core rather than GL ES 3.0
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Creates programs and buffers; false with `error` when the context cannot run them.
  // A missing font is not fatal: text is then left out and `warning()` says why.
  bool init(const RendererOptions& options, std::string& error);
  const std::string& warning() const;
  // Draws one frame of the engine's scene at this framebuffer size.
  void render(pc::Engine& engine, int width, int height);
  // The framebuffer as RGBA rows from the top.
  std::vector<uint8_t> readPixels(int width, int height) const;
  const RenderStats& stats() const;
  // Frees the GPU objects (the context must still be current).
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace render
