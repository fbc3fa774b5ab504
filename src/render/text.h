#pragma once
// Text from TrueType fonts: both faces (regular and bold) baked once into an alpha bitmap with
// stb_truetype, then laid out into glyph quads (wrapping, alignment, rich-text runs). Characters
// the faces lack (CJK, Hangul, ...) come from an optional fallback font, read when a text first
// needs it and rasterized one glyph at a time into space a GlyphSink hands out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "engine/math.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"

namespace render {

struct GlyphQuad {
  float x0, y0, x1, y1;  // canvas units, y up
  float u0, v0, u1, v1;  // texture coordinates in the atlas
  pc::Color color;
  bool italic;
};

// A piece of text in one style, as rich-text tags split it.
struct TextRun {
  std::string text;
  pc::Color color;
  bool bold = false, italic = false;
  float size = 0;  // 0 = the label's size
};

// Splits rich text (<color=#rrggbb[aa]> or a colour name, <b>, <i>, <size=N>) into runs;
// unknown tags stay as text.
std::vector<TextRun> parseRichText(const std::string& text, pc::Color base, bool rich);
// Decodes UTF-8 into code points (bad bytes become '?').
std::vector<uint32_t> decodeUtf8(const std::string& s);

// Where glyphs rasterized on demand go: the interface atlas in the game, a plain bitmap in tests.
class GlyphSink {
 public:
  virtual ~GlyphSink() = default;
  // A free w×h rectangle (pixels, top-left corner at x, y); false when there is no room.
  virtual bool allocateGlyph(int w, int h, int& x, int& y) = 0;
  // Stores a coverage bitmap (rows from the top) at a rectangle allocateGlyph gave.
  virtual void storeGlyph(int x, int y, int w, int h, const uint8_t* alpha) = 0;
};

class Fonts {
 public:
  Fonts();
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Reads the two faces (regular, bold) and bakes them; false with `error` when a file is
  // missing or unreadable.
  bool load(const std::string& regularPath, const std::string& boldPath, std::string& error);
  int bitmapSize() const { return kBitmap; }
  const std::vector<uint8_t>& bitmap() const { return bitmap_; }
  // Where the bitmap sits in the atlas (pixels), for texture coordinates.
  void placeInAtlas(int x, int y, int atlasSize);
  int atlasX() const { return atlasX_; }
  int atlasY() const { return atlasY_; }
  bool loaded() const { return loaded_; }
  // The font for characters both faces lack, and where its glyphs go. Nothing is read here: the
  // file is opened when a text first has such a character. A missing or unreadable file is
  // logged once and those characters show as '?', as do all of them without a sink.
  void setFallback(const std::string& path, GlyphSink* sink);
  // Fallback glyphs rasterized so far, and whether the fallback file has been read.
  size_t fallbackGlyphCount() const;
  bool fallbackLoaded() const;
  // Where the one-off fallback messages go (default: the process log).
  void setLog(pc::Log* log) { log_ = log; }

  // Width of a run in canvas units at `size`.
  float measure(const std::string& text, float size, bool bold) const;
  // Lays text out inside `box`: lines wrap at the box width (when `wrap`), are aligned
  // horizontally and centred vertically; text taller than the box shrinks to fit.
  void layout(const std::vector<TextRun>& runs, float size, pc::TextAlign align, const pc::UiBox& box, bool wrap,
              std::vector<GlyphQuad>& out) const;
  // The x where the text ends (for a caret), in canvas units, laid out as `layout` would on one line.
  float lineEnd(const std::string& text, float size, pc::TextAlign align, const pc::UiBox& box) const;
  float ascent(float size) const { return ascent_ * size; }
  float descent(float size) const { return descent_ * size; }

  static constexpr int kBitmap = 1024;
  static constexpr float kBakeSize = 52.f;

 private:
  struct Glyph;
  struct Face;
  struct Fallback;
  const Face& face(bool bold) const;
  // The glyph for `cp`: the face's own, else the fallback's (rasterized now when new), else the
  // face's '?'; null when not even that exists.
  const Glyph* glyph(uint32_t cp, bool bold) const;
  float advance(uint32_t cp, float size, bool bold) const;
  std::vector<uint8_t> bitmap_;
  Face* faces_[2] = {nullptr, nullptr};
  float ascent_ = 0.8f, descent_ = -0.2f, lineGap_ = 0.f;  // per unit of size
  int atlasX_ = 0, atlasY_ = 0, atlasSize_ = kBitmap;
  bool loaded_ = false;
  std::unique_ptr<Fallback> fallback_;
  pc::Log* log_ = nullptr;
};

}  // namespace render
