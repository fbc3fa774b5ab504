/*
 * Turns strings into textured quads. load() bakes fixed character ranges of two faces into one
 * bitmap, and placeInAtlas() says where that bitmap sits in the larger atlas. parseRichText()
 * splits marked-up text into styled runs, which layout() decodes, breaks into lines, shrinks to
 * the box and emits as quads. Widths and quads both go through glyph(), which draws characters the
 * faces lack from the fallback font on first use and hands their pixels to a GlyphSink. Until
 * load() succeeds, widths are estimates and layout() emits nothing.
 */
#include "render/text.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

namespace render {

namespace {
// Printable ASCII and Latin-1, plus a few typographic marks names and texts use.
const std::vector<std::pair<int, int>> kRanges = {{32, 95},    {160, 96},   {0x2018, 8},
                                                  {0x2022, 1}, {0x2026, 1}, {0x20ac, 1}};

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One read of the whole file: the fallback is megabytes, too many for a character at a time.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // An empty file counts as unreadable, and so does a size that could not be told (-1).
  if (size <= 0) return false;
  in.seekg(0, std::ios::beg);
  out.resize(static_cast<size_t>(size));
  return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

// stb_truetype trusts the file: check that the table directory (what InitFont walks) lies inside
// it, so a truncated or foreign file is refused instead of read past its end.
bool plausibleFont(const std::vector<unsigned char>& ttf) {
  // Font files are big-endian. Neither reader checks bounds, so the size tests below must come
  // before each use.
  auto u16 = [&](size_t at) { return static_cast<size_t>(ttf[at] << 8 | ttf[at + 1]); };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  if (ttf.size() < 12) return false;
  const size_t tag = u32(0);
  if (tag != 0x00010000 && tag != 0x74727565 /* true */ && tag != 0x4f54544f /* OTTO */) return false;
  const size_t tables = u16(4);
  // The header takes 12 bytes and each table record 16, so a font with 10 tables needs at least
  // 172 bytes.
  if (tables == 0 || ttf.size() < 12 + 16 * tables) return false;
  for (size_t t = 0; t < tables; ++t) {
    const size_t rec = 12 + 16 * t, off = u32(rec + 8), len = u32(rec + 12);
    // `off` is tested first so that the subtraction cannot wrap around; comparing off + len
    // instead could overflow where size_t is 32 bits.
    if (off > ttf.size() || len > ttf.size() - off) return false;
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts a lower-case name, #rrggbb or #rrggbbaa, optionally in quotes. `out` is written only on
// success.
bool parseColor(std::string v, pc::Color& out) {
  // Drops the first and last characters without checking that they match: a quoted "red" has 5
  // characters and keeps the middle 3. A lone quote leaves an empty string, which is refused
  // below.
  if (!v.empty() && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() >= 2 ? v.size() - 2 : 0);
  static const std::unordered_map<std::string, uint32_t> names = {
      {"red", 0xff0000},    {"green", 0x00ff00},  {"blue", 0x0000ff}, {"white", 0xffffff},   {"black", 0x000000},
      {"yellow", 0xffff00}, {"orange", 0xffa500}, {"cyan", 0x00ffff}, {"magenta", 0xff00ff}, {"grey", 0x808080},
      {"gray", 0x808080},   {"purple", 0x800080}, {"lime", 0x00ff00}, {"brown", 0xa52a2a},
  };
  if (auto it = names.find(v); it != names.end()) return out = pc::Color::hex(it->second), true;
  if (v.size() != 7 && v.size() != 9) return false;
  if (v[0] != '#') return false;
  uint32_t x = 0;
  for (size_t i = 1; i < v.size(); ++i) {
    int d = hexDigit(v[i]);
    if (d < 0) return false;
    x = x * 16 + static_cast<uint32_t>(d);
  }
  if (v.size() == 7) return out = pc::Color::hex(x), true;
  // With eight digits the last two are the alpha: #ff000080 gives the colour 0xff0000 and alpha
  // 128/255, about 0.5.
  out = pc::Color::hex(x >> 8, static_cast<float>(x & 255) / 255.f);
  return true;
}
}  // namespace

// Never fails: a byte that starts no complete sequence becomes one '?' and decoding resumes at the
// next byte. A three-byte character cut after two bytes therefore gives two '?'.
std::vector<uint32_t> decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // `n` is the number of continuation bytes that must follow, or -1 for a byte that cannot start
    // a character.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    bool ok = n >= 0 && i + static_cast<size_t>(n) < s.size();
    // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for n of 1, 2 or 3. For
    // the bytes C3 A9 this gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = ok ? (n == 0 ? c : (c & (0x3fu >> n))) : 0;
    for (int k = 1; ok && k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      ok = (cc & 0xc0) == 0x80;
      cp = (cp << 6) | (cc & 0x3fu);
    }
    if (!ok) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(n) + 1;
  }
  return out;
}

// Styles nest: colours and sizes on stacks whose first entry is the default, bold and italic as
// depth counters. Without `rich` the text comes back as one run, even when empty.
std::vector<TextRun> parseRichText(const std::string& text, pc::Color base, bool rich) {
  std::vector<TextRun> runs;
  if (!rich) {
    runs.push_back({text, base});
    return runs;
  }
  std::vector<pc::Color> colors{base};
  std::vector<float> sizes{0.f};
  int bold = 0, italic = 0;
  TextRun cur{"", base};
  // Called twice around a tag: first to close the text gathered in the old style, then, after the
  // style has changed, to load the new one into `cur`. The second call finds no text and so adds
  // no run.
  auto flush = [&]() {
    if (!cur.text.empty()) runs.push_back(cur);
    cur.text.clear();
    cur.color = colors.back();
    cur.size = sizes.back();
    cur.bold = bold > 0;
    cur.italic = italic > 0;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string::npos) {
        std::string tag = text.substr(i + 1, close - i - 1);
        bool handled = true;
        pc::Color c;
        if (tag.rfind("color=", 0) == 0 && parseColor(tag.substr(6), c)) {
          flush();
          colors.push_back(c);
        } else if (tag == "/color" && colors.size() > 1) {
          flush();
          colors.pop_back();
        } else if (tag == "b") {
          flush();
          ++bold;
        } else if (tag == "/b") {
          flush();
          bold = std::max(0, bold - 1);
        } else if (tag == "i") {
          flush();
          ++italic;
        } else if (tag == "/i") {
          flush();
          italic = std::max(0, italic - 1);
        } else if (tag.rfind("size=", 0) == 0) {
          float v = std::strtof(tag.c_str() + 5, nullptr);
          // strtof gives 0 for text that is no number, so such a tag stays visible, like a size of
          // zero or less.
          if (v > 0) {
            flush();
            sizes.push_back(v);
          } else {
            handled = false;
          }
        } else if (tag == "/size" && sizes.size() > 1) {
          flush();
          sizes.pop_back();
        } else {
          handled = false;
        }
        if (handled) {
          flush();
          i = close;
          continue;
        }
      }
    }
    // Also reached by a '<' that opened no known tag: it is kept as a plain character and the scan
    // goes on just after it.
    cur.text.push_back(text[i]);
  }
  flush();
  return runs;
}

struct Fonts::Glyph {
  stbtt_packedchar pc{};
  bool absolute = false;  // pc's x0..y1 are atlas pixels (fallback) rather than baked-bitmap pixels
};

struct Fonts::Face {
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
  std::unordered_map<uint32_t, Glyph> glyphs;
  float scale = 1;  // font units to pixels at kBakeSize
};

// State of the fallback font. `tried` limits the file to one read attempt, `full` stops new glyphs
// once the sink has refused one, and `glyphs` keeps those already stored usable after that.
struct Fonts::Fallback {
  std::string path;
  GlyphSink* sink = nullptr;
  bool tried = false, ok = false, full = false;
  // `info` points into these bytes, so they must stay unchanged for as long as glyphs are looked
  // up.
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
  std::unordered_map<uint32_t, Glyph> glyphs;
  std::unordered_set<uint32_t> lacking;  // characters the fallback has no glyph for either
};

Fonts::Fonts() = default;
Fonts::~Fonts() {
  delete faces_[0];
  delete faces_[1];
}

// Falls back to the regular face when there is no bold one. faces_[0] must exist, which is why
// advance() and layout() test loaded_ first.
const Fonts::Face& Fonts::face(bool bold) const { return *faces_[bold && faces_[1] ? 1 : 0]; }

// Only records the path; the file is read when glyph() first needs it. Replacing the fallback
// forgets the glyphs cached so far. The sink is kept as a bare pointer and must outlive its use
// here.
void Fonts::setFallback(const std::string& path, GlyphSink* sink) {
  fallback_ = std::make_unique<Fallback>();
  fallback_->path = path;
  fallback_->sink = sink;
}

size_t Fonts::fallbackGlyphCount() const { return fallback_ ? fallback_->glyphs.size() : 0; }
bool Fonts::fallbackLoaded() const { return fallback_ && fallback_->ok; }

// Tries the face, then the cached fallback glyphs, then draws a new one, and ends at the face's
// '?' or null. The pointer stays good as more glyphs are added, since unordered_map does not move
// its elements. Fallback glyphs are shared by regular and bold text.
const Fonts::Glyph* Fonts::glyph(uint32_t cp, bool bold) const {
  const Face& f = face(bold);
  if (auto it = f.glyphs.find(cp); it != f.glyphs.end()) return &it->second;
  // Control characters (line breaks) never reach the fallback: they are not drawn anyway.
  const bool printable = cp >= 0x20 && !(cp >= 0x7f && cp < 0xa0);
  if (printable && fallback_ && fallback_->sink && !fallback_->lacking.count(cp)) {
    Fallback& fb = *fallback_;
    if (auto it = fb.glyphs.find(cp); it != fb.glyphs.end()) return &it->second;
    pc::Log& log = log_ ? *log_ : pc::processLog();
    if (!fb.tried) {
      fb.tried = true;
      fb.ok = readFile(fb.path, fb.ttf) && plausibleFont(fb.ttf) &&
              stbtt_InitFont(&fb.info, fb.ttf.data(), stbtt_GetFontOffsetForIndex(fb.ttf.data(), 0));
      if (!fb.ok) {
        fb.ttf.clear();
        fb.ttf.shrink_to_fit();
        log.warn("Fonts", "cannot read the fallback font " + fb.path + "; characters the base font lacks show as '?'");
      }
    }
    if (fb.ok && !fb.full) {
      const int index = stbtt_FindGlyphIndex(&fb.info, static_cast<int>(cp));
      // Index 0 means the font has no such glyph; remembering that spares the search next time.
      if (index == 0) {
        fb.lacking.insert(cp);
      } else {
        // Rasterize the one glyph into a scratch bitmap just big enough, then copy it out.
        const float scale = stbtt_ScaleForPixelHeight(&fb.info, kBakeSize);
        int bx0, by0, bx1, by1;
        stbtt_GetGlyphBitmapBox(&fb.info, index, scale, scale, &bx0, &by0, &bx1, &by1);
        // The 4 spare pixels each way leave room for the packer's one-pixel padding: a 20 by 24
        // box gets a 24 by 28 scratch bitmap.
        const int sw = bx1 - bx0 + 4, sh = by1 - by0 + 4;
        std::vector<unsigned char> scratch(static_cast<size_t>(sw) * static_cast<size_t>(sh));
        stbtt_pack_context pack;
        Glyph g;
        g.absolute = true;
        bool packed = stbtt_PackBegin(&pack, scratch.data(), sw, sh, 0, 1, nullptr) != 0;
        if (packed) {
          packed = stbtt_PackFontRange(&pack, fb.ttf.data(), 0, kBakeSize, static_cast<int>(cp), 1, &g.pc) != 0;
          stbtt_PackEnd(&pack);
        }
        if (!packed) {
          fb.lacking.insert(cp);
        } else {
          const int w = g.pc.x1 - g.pc.x0, h = g.pc.y1 - g.pc.y0;
          int x = 0, y = 0;
          // A blank glyph has no pixels to store, but is still cached for its advance.
          if (w > 0 && h > 0) {
            if (!fb.sink->allocateGlyph(w, h, x, y)) {
              fb.full = true;
              log.warn("Fonts", "no room left for fallback glyphs; further new characters show as '?'");
              // Marks the glyph as not stored, so it is not cached and the search ends at '?'.
              x = -1;
            } else {
              std::vector<uint8_t> alpha(static_cast<size_t>(w) * static_cast<size_t>(h));
              for (int row = 0; row < h; ++row)
                std::copy_n(&scratch[static_cast<size_t>(g.pc.y0 + row) * static_cast<size_t>(sw) + g.pc.x0], w,
                            &alpha[static_cast<size_t>(row) * static_cast<size_t>(w)]);
              fb.sink->storeGlyph(x, y, w, h, alpha.data());
            }
          }
          if (x >= 0) {
            // From here the rectangle is in atlas pixels, as `absolute` promises. Offsets and
            // advance are relative to the pen and stay as they are.
            g.pc.x0 = static_cast<unsigned short>(x);
            g.pc.y0 = static_cast<unsigned short>(y);
            g.pc.x1 = static_cast<unsigned short>(x + w);
            g.pc.y1 = static_cast<unsigned short>(y + h);
            return &fb.glyphs.emplace(cp, g).first->second;
          }
        }
      }
    }
  }
  auto it = f.glyphs.find('?');
  return it == f.glyphs.end() ? nullptr : &it->second;
}

// Both files must be readable: loaded_ is set only after the second face is done. One packing
// context serves both, so their glyphs share the bitmap without overlapping.
bool Fonts::load(const std::string& regularPath, const std::string& boldPath, std::string& error) {
  bitmap_.assign(static_cast<size_t>(kBitmap) * kBitmap, 0);
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, bitmap_.data(), kBitmap, kBitmap, 0, 2, nullptr)) {
    error = "font atlas could not be set up";
    return false;
  }
  // Glyphs are baked twice as wide as they appear, so x1 - x0 is no measure of their width on
  // screen; layout() uses xoff and xoff2 for that.
  stbtt_PackSetOversampling(&pack, 2, 1);
  const std::string paths[2] = {regularPath, boldPath};
  for (int f = 0; f < 2; ++f) {
    auto* face = new Face();
    faces_[f] = face;
    if (!readFile(paths[f], face->ttf) ||
        !stbtt_InitFont(&face->info, face->ttf.data(), stbtt_GetFontOffsetForIndex(face->ttf.data(), 0))) {
      error = "cannot read the font " + paths[f];
      stbtt_PackEnd(&pack);
      return false;
    }
    face->scale = stbtt_ScaleForPixelHeight(&face->info, kBakeSize);
    // Each entry is a first character and a count: {32, 95} covers 32 to 126.
    for (auto [first, count] : kRanges) {
      std::vector<stbtt_packedchar> chars(static_cast<size_t>(count));
      stbtt_PackFontRange(&pack, face->ttf.data(), 0, kBakeSize, first, count, chars.data());
      for (int i = 0; i < count; ++i) face->glyphs[static_cast<uint32_t>(first + i)].pc = chars[static_cast<size_t>(i)];
    }
    // Line metrics come from the regular face alone, as fractions of the text size, so bold and
    // regular runs share a baseline. The descent is negative, which is why line height is ascent -
    // descent + gap.
    if (f == 0) {
      int a, d, g;
      stbtt_GetFontVMetrics(&face->info, &a, &d, &g);
      ascent_ = static_cast<float>(a) * face->scale / kBakeSize;
      descent_ = static_cast<float>(d) * face->scale / kBakeSize;
      lineGap_ = static_cast<float>(g) * face->scale / kBakeSize;
    }
  }
  stbtt_PackEnd(&pack);
  loaded_ = true;
  return true;
}

// Must be set before layout(), which shifts baked glyphs by x and y and divides by atlasSize to
// get texture coordinates.
void Fonts::placeInAtlas(int x, int y, int atlasSize) {
  atlasX_ = x;
  atlasY_ = y;
  atlasSize_ = atlasSize;
}

// Without fonts a character is taken as 0.55 of the size, so 20 gives 11. With fonts this call may
// draw a fallback glyph into the atlas.
float Fonts::advance(uint32_t cp, float size, bool bold) const {
  if (!loaded_) return size * 0.55f;
  const Glyph* g = glyph(cp, bold);
  return g ? g->pc.xadvance * size / kBakeSize : size * 0.5f;
}

// Takes the text as a single line: line breaks and wrapping play no part.
float Fonts::measure(const std::string& text, float size, bool bold) const {
  float w = 0;
  for (uint32_t cp : decodeUtf8(text)) w += advance(cp, size, bold);
  return w;
}

namespace {
// One character of the flattened runs. Size and advance are before shrinking; `fit` is applied
// where they are used.
struct LaidGlyph {
  uint32_t cp;
  size_t run;
  float size;
  float advance;
};
}  // namespace

void Fonts::layout(const std::vector<TextRun>& runs, float size, pc::TextAlign align, const pc::UiBox& box, bool wrap,
                   std::vector<GlyphQuad>& out) const {
  // Flatten the runs into glyphs, then break lines at spaces when a line would overflow.
  std::vector<LaidGlyph> glyphs;
  for (size_t r = 0; r < runs.size(); ++r) {
    float s = runs[r].size > 0 ? runs[r].size : size;
    for (uint32_t cp : decodeUtf8(runs[r].text)) glyphs.push_back({cp, r, s, advance(cp, s, runs[r].bold)});
  }
  if (glyphs.empty()) return;
  float fit = 1.f;
  std::vector<std::pair<size_t, size_t>> lines;
  std::vector<float> widths, heights;
  // Each try breaks the lines afresh, since smaller glyphs may fit more words on a line. A try
  // that is too tall multiplies `fit` by 0.85: 1, 0.85, 0.7225 and so on.
  for (int attempt = 0; attempt < 6; ++attempt) {
    lines.clear();
    widths.clear();
    heights.clear();
    float maxW = box.width();
    size_t start = 0;
    while (start < glyphs.size()) {
      float w = 0, h = 0;
      size_t end = start, lastSpace = std::string::npos;
      for (; end < glyphs.size(); ++end) {
        if (glyphs[end].cp == '\n') break;
        float a = glyphs[end].advance * fit;
        // `end > start` puts at least one glyph on a line, however narrow the box, so the loop
        // moves on.
        if (wrap && w + a > maxW && end > start) {
          // Goes back to the last space, or breaks inside the word if there is none. With advances
          // of 10 and a box of 35, "aa bb" overflows at the first b and becomes "aa" and "bb".
          if (lastSpace != std::string::npos && lastSpace > start) end = lastSpace;
          break;
        }
        if (glyphs[end].cp == ' ') lastSpace = end;
        w += a;
      }
      // The space or line break that ended the line is consumed, so the next line does not begin
      // with it.
      size_t next = end < glyphs.size() && (glyphs[end].cp == '\n' || glyphs[end].cp == ' ') ? end + 1 : end;
      // Trailing spaces do not count towards the width.
      w = 0;
      for (size_t i = start; i < end; ++i) {
        w += glyphs[i].advance * fit;
        h = std::max(h, glyphs[i].size * fit);
      }
      size_t trim = end;
      while (trim > start && glyphs[trim - 1].cp == ' ') w -= glyphs[--trim].advance * fit;
      // An empty line, as between two line breaks, still takes the height of the default size.
      if (h == 0) h = size * fit;
      lines.emplace_back(start, trim);
      widths.push_back(w);
      heights.push_back(h);
      start = next == start ? start + 1 : next;
    }
    float total = 0;
    for (float h : heights) total += h * (ascent_ - descent_ + lineGap_);
    // Up to 5% too tall is accepted, so a box 40 high takes 42. Text on a single line is not
    // shrunk, whatever its height.
    if (total <= box.height() * 1.05f || lines.size() <= 1) break;
    fit *= 0.85f;
  }
  float total = 0;
  for (float h : heights) total += h * (ascent_ - descent_ + lineGap_);
  // y grows upwards and starts at the top of the centred block: in a box from 0 to 100, a total of
  // 40 starts at 70.
  float y = (box.y0 + box.y1) * 0.5f + total * 0.5f;
  for (size_t l = 0; l < lines.size(); ++l) {
    float lh = heights[l];
    float baseline = y - lh * ascent_;
    float x = align == pc::TextAlign::Left    ? box.x0
              : align == pc::TextAlign::Right ? box.x1 - widths[l]
                                              : (box.x0 + box.x1 - widths[l]) * 0.5f;
    for (size_t i = lines[l].first; i < lines[l].second; ++i) {
      const LaidGlyph& g = glyphs[i];
      const TextRun& run = runs[g.run];
      float s = g.size * fit;
      if (loaded_) {
        const Glyph* gl = g.cp != ' ' ? glyph(g.cp, run.bold) : nullptr;
        // A glyph without pixels gets no quad, but x still moves on by its advance below.
        if (gl && gl->pc.x1 > gl->pc.x0) {
          const stbtt_packedchar& pc = gl->pc;
          // Fallback glyphs already hold atlas positions; baked ones are relative to the bitmap's
          // corner.
          const int ox = gl->absolute ? 0 : atlasX_, oy = gl->absolute ? 0 : atlasY_;
          float k = s / kBakeSize, inv = 1.f / static_cast<float>(atlasSize_);
          GlyphQuad q;
          q.x0 = x + pc.xoff * k;
          q.x1 = x + pc.xoff2 * k;
          // Font offsets grow downwards and the box upwards, hence the minus. With a baseline of
          // 100, k of 0.5 and offsets of -20 and 4, the quad runs from 98 to 110. v0 belongs to
          // the top edge, y1.
          q.y1 = baseline - pc.yoff * k;
          q.y0 = baseline - pc.yoff2 * k;
          q.u0 = (static_cast<float>(ox) + pc.x0) * inv;
          q.u1 = (static_cast<float>(ox) + pc.x1) * inv;
          q.v0 = (static_cast<float>(oy) + pc.y0) * inv;
          q.v1 = (static_cast<float>(oy) + pc.y1) * inv;
          q.color = run.color;
          q.italic = run.italic;
          out.push_back(q);
        }
      }
      x += g.advance * fit;
    }
    y -= lh * (ascent_ - descent_ + lineGap_);
  }
}

// The x where a single line in the regular face ends, matching the alignment in layout(). Centred
// in a box from 0 to 100, a width of 30 starts at 35 and ends at 65.
float Fonts::lineEnd(const std::string& text, float size, pc::TextAlign align, const pc::UiBox& box) const {
  float w = measure(text, size, false);
  if (align == pc::TextAlign::Left) return box.x0 + w;
  if (align == pc::TextAlign::Right) return box.x1;
  return (box.x0 + box.x1 + w) * 0.5f;
}

}  // namespace render
