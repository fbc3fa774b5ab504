#pragma once
// One RGBA texture for the whole interface: the baked fonts, every sprite (built on first use),
// the character portraits (drawn from their models), fallback-font glyphs (rasterized when a text
// first needs them, packed in blocks of their own) and a white texel for plain colour.
#include <epoxy/gl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/art_library.h"
#include "render/text.h"

namespace render {

struct AtlasRegion {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates (v down)
  int width = 0, height = 0;             // pixels
  int slice = 0;                         // nine-slice border in pixels
  float hollow = 0;                      // clear beyond this fraction from every edge
  // A hollow sprite's colours sampled on a (kFrameGrid + 1)² grid, straight RGBA rows from the
  // top: such frames are smooth glows, drawn as vertex colours without reading the texture.
  std::vector<uint8_t> frameSamples;
  bool valid = false;
};

class Atlas : public GlyphSink {
 public:
  static constexpr int kSize = 2048;
  static constexpr int kFrameGrid = 16;

  bool init(std::string& error);
  void shutdown();
  GLuint texture() const { return tex_; }
  // A free rectangle of the atlas (with padding); false when it is full.
  bool allocate(int w, int h, int& x, int& y);
  // Uploads straight RGBA rows (top first) at (x, y), premultiplying them.
  void upload(int x, int y, int w, int h, const uint8_t* rgba);
  // Uploads a coverage bitmap as white glyphs.
  void uploadAlpha(int x, int y, int w, int h, const uint8_t* alpha);
  AtlasRegion regionOf(int x, int y, int w, int h, int slice) const;
  // GlyphSink: glyphs go in rows inside kGlyphBlock-sized blocks taken from the atlas as they
  // fill, so small glyphs do not each open a shelf row as tall as the tallest sprite.
  bool allocateGlyph(int w, int h, int& x, int& y) override;
  void storeGlyph(int x, int y, int w, int h, const uint8_t* alpha) override { uploadAlpha(x, y, w, h, alpha); }
  static constexpr int kGlyphBlock = 512;
  // The sprite of that name, built through the art library on first use; invalid when unknown.
  // Portrait sprites are queued and drawn by the renderer (`pendingPortraits`).
  const AtlasRegion& sprite(const std::string& name, pc::ArtLibrary* art);
  // An alpha image made once and kept under `key` (white, premultiplied like the glyphs): `make`
  // returns its w×h bytes, rows from the top. Null when the atlas is full.
  const AtlasRegion* baked(uint64_t key, int w, int h, const std::function<std::vector<uint8_t>()>& make);
  // The white texel's coordinates.
  float whiteU() const { return whiteU_; }
  float whiteV() const { return whiteV_; }
  // Portraits asked for but not drawn yet: name → (mesh, region pixels).
  struct PendingPortrait {
    std::string sprite, mesh;
    int x, y, size;
  };
  std::vector<PendingPortrait> takePendingPortraits() { return std::move(pending_); }
  // Marks the texture changed by drawing into it (portraits).
  void touch() { dirty_ = true; }
  // Regenerates mip levels after uploads (call once per frame at most).
  void flush();

 private:
  GLuint tex_ = 0;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  struct GlyphBlock {
    int x = 0, y = 0, w = 0, h = 0;    // the block in the atlas
    int rowX = 0, rowY = 0, rowH = 0;  // the open row inside it
  };
  std::vector<GlyphBlock> glyphBlocks_;
  bool dirty_ = false;
  float whiteU_ = 0, whiteV_ = 0;
  std::unordered_map<std::string, AtlasRegion> sprites_;
  std::unordered_map<uint64_t, AtlasRegion> baked_;  // invalid where the atlas had no room
  std::vector<PendingPortrait> pending_;
};

}  // namespace render
