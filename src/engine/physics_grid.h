#pragma once
// The broad phase of the physics world: dense grids over x/z whose cells hold the bounds of the
// colliders they overlap, their world order and flags, and nothing more. A cell is a run of
// blocks of four items, each block's bounds as structure-of-arrays in two cache lines, so four
// items are tested at once from memory that is already close; unused lanes hold NaN bounds,
// which overlap nothing. Cell k holds blocks start[k]..start[k+1].
//
// Two grids on one lattice (the same cell edge, cells numbered from the world's origin): the
// static grid, kept across steps, and the view of the colliders binned every step. Queries
// walk both, cell by cell.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/physics_shapes.h"
#include "engine/simd4.h"

namespace pc {

struct CellRect {
  int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
  bool operator==(const CellRect&) const = default;
  // Grows this rectangle to cover r as well.
  void cover(const CellRect& r) {
    x0 = std::min(x0, r.x0);
    x1 = std::max(x1, r.x1);
    z0 = std::min(z0, r.z0);
    z1 = std::max(z1, r.z1);
  }
};

// An item to lay out: its bounds, and what its lanes get (see Cells::fill).
struct GridInput {
  Collider::Bounds b;
  uint32_t slot, word, bits;
};

// Cells of blocks over a rectangle of the lattice, and the walk of one rectangle of them.
class Cells {
 public:
  static constexpr uint32_t kTrigger = 1, kExact = 2;  // kExact: bounds are not the shape
  // Lanes of a block: exact (bits 0-3), trigger (4-7), body (8-11).
  static constexpr int kBodyLanes = 8;

  // Four items: bounds, slots, and world order shifted left by two over the flags.
  struct alignas(64) Block {
    float minx[4], miny[4], minz[4], maxx[4], maxy[4], maxz[4];
    uint32_t slot[4], order[4];
  };

  // floor(v / cell) without a libm call (baseline x86-64 has no rounding instruction).
  // Clamped far inside int range (an infinitely long ray still walks the cells it can).
  static int floorCell(float v, float inv) {
    float q = v * inv;
    q = q < 1e9f ? q : 1e9f;  // NaN too
    q = -1e9f < q ? q : -1e9f;
    int i = static_cast<int>(q);
    return q < static_cast<float>(i) ? i - 1 : i;
  }
  static int lowestBit(int m) { return __builtin_ctz(static_cast<unsigned>(m)); }

  float cell() const { return cell_; }
  // The cells spanned (empty when nothing is held).
  CellRect extent() const { return w_ ? CellRect{gx0_, gx0_ + w_ - 1, gz0_, gz0_ + h_ - 1} : CellRect{}; }

  // The item of slot `slot` at place `order` in the world's order, with `body` when it moves
  // with a body (contacts tell these from the rest).
  static void fill(GridInput& g, uint32_t slot, uint32_t order, const shapes::WorldShape& s, bool body) {
    g.b = s.b;
    g.slot = slot;
    g.word = (order << 2) | (s.trigger ? kTrigger : 0u) | (s.simpleBox() ? 0u : kExact);
    g.bits = (s.simpleBox() ? 0u : 1u) | (s.trigger ? 0x10u : 0u) | (body ? 1u << kBodyLanes : 0u);
  }

 protected:
  friend class CellView;
  struct BoxLanes {
    simd::F4 x0, y0, z0, x1, y1, z1;
  };
  struct RayLanes {
    BoxLanes seg;
    simd::F4 ox, oy, oz, ix, iy, iz;
  };

  // Blocks of the cells of row z (a lattice coordinate inside the rectangle): the run of cell
  // x is row[x - gx0_]..row[x - gx0_ + 1].
  const uint32_t* rowStart(int z) const {
    return start_.data() + static_cast<size_t>(z - gz0_) * static_cast<size_t>(w_);
  }
  // The cells of `q` held here, in lattice coordinates (Grid::floorCell of four values at once).
  inline __attribute__((always_inline)) bool clip(const Collider::Bounds& q, CellRect& r) const {
    if (w_ == 0) return false;
    using namespace simd;
    const CellRect c = rectOf(q, inv_);
    r.x0 = std::max(gx0_, c.x0);
    r.x1 = std::min(gx0_ + w_ - 1, c.x1);
    r.z0 = std::max(gz0_, c.z0);
    r.z1 = std::min(gz0_ + h_ - 1, c.z1);
    return r.x0 <= r.x1 && r.z0 <= r.z1;
  }
  // The cells of `b` (not clipped): floorCell of its four x/z bounds at once.
  static inline __attribute__((always_inline)) CellRect rectOf(const Collider::Bounds& b, float inv) {
    using namespace simd;
    alignas(16) int32_t c[4];
    floorToInt(max(splat(-1e9f), min(splat(1e9f), set(b.min.x, b.max.x, b.min.z, b.max.z) * splat(inv))), c);
    return {c[0], c[1], c[2], c[3]};
  }
  CellRect rectOf(const Collider::Bounds& b) const { return rectOf(b, inv_); }
  size_t cellIndex(int x, int z) const {
    return static_cast<size_t>(z - gz0_) * static_cast<size_t>(w_) + static_cast<size_t>(x - gx0_);
  }

  // Counting sort of rects_ into cells over their covering rectangle, each cell rounded up to
  // whole blocks; afterwards count_[k] is the first lane of cell k. Returns false when empty.
  bool layOut() {
    CellRect all{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    for (const CellRect& r : rects_) all.cover(r);
    if (all.x0 > all.x1) {
      w_ = h_ = 0;
      start_.assign(1, 0);
      blocks_.clear();
      lanes_.clear();
      return false;
    }
    gx0_ = all.x0;
    gz0_ = all.z0;
    w_ = all.x1 - all.x0 + 1;
    h_ = all.z1 - all.z0 + 1;
    const size_t cells = static_cast<size_t>(w_) * static_cast<size_t>(h_);
    count_.assign(cells, 0);
    for (const CellRect& r : rects_)
      for (int z = r.z0; z <= r.z1; ++z) {
        uint32_t* row = count_.data() + static_cast<size_t>(z - gz0_) * static_cast<size_t>(w_);
        for (int x = r.x0 - gx0_; x <= r.x1 - gx0_; ++x) ++row[x];
      }
    start_.resize(cells + 1);
    start_[0] = 0;
    for (size_t k = 0; k < cells; ++k) {
      start_[k + 1] = start_[k] + (count_[k] + 3) / 4;
      count_[k] = start_[k] * 4;  // from here on: the next free lane of the cell
    }
    blocks_.resize(start_.back());
    lanes_.assign(start_.back(), 0);
    return true;
  }
  // The lanes left free at the end of each cell's last block overlap nothing.
  void clearTails() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const size_t cells = static_cast<size_t>(w_) * static_cast<size_t>(h_);
    for (size_t k = 0; k < cells; ++k)
      for (uint32_t at = count_[k]; at < start_[k + 1] * 4; ++at)
        blocks_[at / 4].minx[at % 4] = blocks_[at / 4].maxx[at % 4] = nan;
  }
  // An item at lane `at`, with its order word and lane bits (as for lane 0).
  void put(uint32_t at, uint32_t slot, uint32_t word, uint32_t bits, const Collider::Bounds& b) {
    Block& bl = blocks_[at / 4];
    const uint32_t l = at % 4;
    bl.minx[l] = b.min.x;
    bl.miny[l] = b.min.y;
    bl.minz[l] = b.min.z;
    bl.maxx[l] = b.max.x;
    bl.maxy[l] = b.max.y;
    bl.maxz[l] = b.max.z;
    bl.slot[l] = slot;
    bl.order[l] = word;
    lanes_[at / 4] = static_cast<uint16_t>(lanes_[at / 4] | (bits << l));
  }

  static inline __attribute__((always_inline)) int overlapMask(const Block& bl, const BoxLanes& q) {
    using namespace simd;
    return mask(le(q.x0, load(bl.maxx)) & ge(q.x1, load(bl.minx)) & le(q.y0, load(bl.maxy)) & ge(q.y1, load(bl.miny)) &
                le(q.z0, load(bl.maxz)) & ge(q.z1, load(bl.minz)));
  }

  // The lanes of a block that the ray hits, to the callbacks: `hit` with their slab distance in
  // `tmin`, `ex` for the exact test; `lim` is renewed after any callback.
  template <class H, class E>
  static inline __attribute__((always_inline)) void handOver(const Block& bl, int hit, int ex, simd::F4 tmin,
                                                             simd::F4& lim, const float& bestT, float maxd,
                                                             uint32_t ignore, H& onHit, E& exact, uint64_t& narrow) {
    using namespace simd;
    if (hit) {
      alignas(16) float ts[4];
      store(ts, tmin);
      do {
        int l = lowestBit(hit);
        hit &= hit - 1;
        if (bl.slot[l] == ignore) continue;
        ++narrow;
        onHit(bl.slot[l], bl.order[l], ts[l]);
      } while (hit);
      lim = splat(limit(maxd, bestT));
    }
    if (ex) {
      for (int e = ex; e; e &= e - 1) {
        int l = lowestBit(e);
        if (bl.slot[l] == ignore) continue;
        ++narrow;
        exact(bl.slot[l], bl.order[l]);
      }
      lim = splat(limit(maxd, bestT));
    }
  }

  // The ray against n blocks (with their lanes): see CellView::forRay. `lim` holds, in every
  // lane, the smaller of the ray's length and bestT (see limit()), renewed after each callback.
  template <class H, class E>
  static inline __attribute__((always_inline)) void rays(const Block* blocks, const uint16_t* lanes, uint32_t n,
                                                         const RayLanes& L, simd::F4& lim, const float& bestT,
                                                         float maxd, uint32_t ignore, int skip, H& onHit, E& exact,
                                                         uint64_t& narrow) {
    using namespace simd;
    for (uint32_t k = 0; k < n; ++k) {
      const Block& bl = blocks[k];
      int m = overlapMask(bl, L.seg);
      if (!m) continue;
      const int f = lanes[k];
      m &= ~((f >> 4) & skip);  // triggers, when the query leaves them out
      const int ex = m & f & 0xf;
      // The slab test of shapes::raySlab on all four at once (the same floats). Its verdict
      // "tmax >= tmin, not tmin < 0, not tmin > maxd" and the cut "tmin <= bestT" in one: where
      // tmin is NaN the first part fails anyway, and otherwise they are tmin >= 0 and tmin <= lim.
      F4 x0 = load(bl.minx), x1 = load(bl.maxx), y0 = load(bl.miny), y1 = load(bl.maxy);
      F4 z0 = load(bl.minz), z1 = load(bl.maxz);
      F4 tx1 = (x0 - L.ox) * L.ix, tx2 = (x1 - L.ox) * L.ix;
      F4 ty1 = (y0 - L.oy) * L.iy, ty2 = (y1 - L.oy) * L.iy;
      F4 tz1 = (z0 - L.oz) * L.iz, tz2 = (z1 - L.oz) * L.iz;
      F4 tmin = max(max(min(tx1, tx2), min(ty1, ty2)), min(tz1, tz2));
      F4 tmax = min(min(max(tx1, tx2), max(ty1, ty2)), max(tz1, tz2));
      int hit = m & ~ex & mask(ge(tmax, tmin) & ge(tmin, zero()) & le(tmin, lim));
      handOver(bl, hit, ex, tmin, lim, bestT, maxd, ignore, onHit, exact, narrow);
    }
  }
  // A ray along x (see shapes::alongX): its segment's x bounds, its origin (which is also its
  // segment's y and z bounds) and 1 / dir.x.
  struct XLanes {
    simd::F4 x0, x1, ox, oy, oz, ix;
  };
  // rays() for a ray along x, with the same answers. Where the segment overlaps a box, miny <=
  // oy <= maxy, and with 1 / dir.y = +inf the slab test's y terms are (-inf, +inf), NaN, or,
  // where oy == maxy > miny, (-inf, -inf): that last makes tmax = -inf, a miss; the rest leave
  // tmin and tmax to the x terms (std::max / std::min keep their first operand against a NaN).
  // The same for z. So tmin = min(tx1, tx2) <= max(tx1, tx2) = tmax (neither is NaN: the origin
  // is finite, 1 / dir.x too, and a NaN bound overlaps nothing) unless oy or oz skims a top.
  template <class H, class E>
  static inline __attribute__((always_inline)) void raysAlongX(const Block* blocks, const uint16_t* lanes, uint32_t n,
                                                               const XLanes& X, simd::F4& lim, const float& bestT,
                                                               float maxd, uint32_t ignore, int skip, H& onHit,
                                                               E& exact, uint64_t& narrow) {
    using namespace simd;
    for (uint32_t k = 0; k < n; ++k) {
      const Block& bl = blocks[k];
      const F4 x0 = load(bl.minx), x1 = load(bl.maxx), y0 = load(bl.miny), y1 = load(bl.maxy);
      const F4 z0 = load(bl.minz), z1 = load(bl.maxz);
      int m = mask(le(X.x0, x1) & ge(X.x1, x0) & le(X.oy, y1) & ge(X.oy, y0) & le(X.oz, z1) & ge(X.oz, z0));
      if (!m) continue;
      const int f = lanes[k];
      m &= ~((f >> 4) & skip);  // triggers, when the query leaves them out
      const int ex = m & f & 0xf;
      const F4 top = (eq(X.oy, y1) & lt(y0, X.oy)) | (eq(X.oz, z1) & lt(z0, X.oz));
      const F4 tmin = min((x0 - X.ox) * X.ix, (x1 - X.ox) * X.ix);
      int hit = m & ~ex & mask(andNot(ge(tmin, zero()) & le(tmin, lim), top));
      handOver(bl, hit, ex, tmin, lim, bestT, maxd, ignore, onHit, exact, narrow);
    }
  }
  // The bound on a hit's distance: t <= maxd and t <= bestT at once for any t that is not NaN
  // (a NaN maxd rules out nothing, as in shapes::raySlab).
  static float limit(float maxd, float bestT) { return maxd < bestT ? maxd : bestT; }
  // Calls f(slot, word, body) for every item of n blocks (with their lanes) whose bounds overlap
  // B, with only the trigger lanes unless `keep` is 0xf: `word` is the world order (as of the
  // layout) shifted left by two over the flags kTrigger and kExact.
  template <class F>
  static inline __attribute__((always_inline)) void overlaps(const Block* blocks, const uint16_t* lanes, uint32_t n,
                                                             const BoxLanes& B, int keep, F& f) {
    for (uint32_t k = 0; k < n; ++k) {
      const Block& bl = blocks[k];
      const int fl = lanes[k];
      int m = overlapMask(bl, B) & ((fl >> 4) | keep);
      while (m) {
        int l = lowestBit(m);
        m &= m - 1;
        f(bl.slot[l], bl.order[l], (fl >> (kBodyLanes + l)) & 1);
      }
    }
  }

  float cell_ = 4.f, inv_ = 0.25f;
  int gx0_ = 0, gz0_ = 0, w_ = 0, h_ = 0;
  std::vector<uint32_t> start_{0}, count_;
  std::vector<Block> blocks_;
  // Per block, the lanes whose shape needs the exact test (bits 0-3), the trigger lanes (4-7)
  // and the lanes of colliders with a body (8-11): flags ready to mask a block's lanes at once.
  std::vector<uint16_t> lanes_;
  std::vector<CellRect> rects_;
};

// The static colliders, kept across steps.
class Grid : public Cells {
 public:
  // The cell edge for these items: `base` doubled while the grid would need more than
  // `cellsPerItem` cells per item (a world spread thin over a large area gets coarser cells
  // instead of an array that costs more to clear than to fill).
  static float cellFor(const GridInput* in, size_t n, float base, int cellsPerItem) {
    if (n == 0) return base;
    float x0 = in[0].b.min.x, x1 = in[0].b.max.x, z0 = in[0].b.min.z, z1 = in[0].b.max.z;
    for (size_t i = 0; i < n; ++i) {
      x0 = std::min(x0, in[i].b.min.x);
      x1 = std::max(x1, in[i].b.max.x);
      z0 = std::min(z0, in[i].b.min.z);
      z1 = std::max(z1, in[i].b.max.z);
    }
    long long wanted = std::max<long long>(64 * cellsPerItem, cellsPerItem * static_cast<long long>(n));
    for (float cell = base;; cell *= 2) {
      float inv = 1.f / cell;
      long long cells = static_cast<long long>(floorCell(x1, inv) - floorCell(x0, inv) + 1) *
                        (floorCell(z1, inv) - floorCell(z0, inv) + 1);
      if (cells <= wanted || (cell >= 64.f && cells <= (1 << 20))) return cell;
    }
  }

  // Lays the items out afresh in cells of edge `cell`; reorder() and kill() can later reach
  // item i where it lies.
  void pack(const GridInput* in, size_t n, float cell) {
    ++packs_;
    cell_ = cell;
    inv_ = 1.f / cell_;
    rects_.resize(n);
    for (size_t i = 0; i < n; ++i) rects_[i] = rectOf(in[i].b);
    placeStart_.assign(n + 1, 0);
    places_.clear();
    if (!layOut()) return;
    for (size_t i = 0; i < n; ++i) {
      const CellRect& r = rects_[i];
      placeStart_[i] = static_cast<uint32_t>(places_.size());
      for (int z = r.z0; z <= r.z1; ++z)
        for (int x = r.x0; x <= r.x1; ++x) {
          uint32_t at = count_[cellIndex(x, z)]++;
          put(at, in[i].slot, in[i].word, in[i].bits, in[i].b);
          places_.push_back(at);
        }
    }
    placeStart_[n] = static_cast<uint32_t>(places_.size());
    clearTails();
  }

  // A row of the lattice as the static grid holds it: run(x) gives the blocks of cell (x, z),
  // none outside the grid. The one place the view looks into the static grid's cells.
  struct Row {
    const uint32_t* start = nullptr;  // null: the row is outside the grid
    int x0 = 0, x1 = -1;
    void run(int x, uint32_t& from, uint32_t& n) const {
      if (!start || x < x0 || x > x1) {
        from = n = 0;
        return;
      }
      from = start[x - x0];
      n = start[x - x0 + 1] - from;
    }
  };
  Row row(int z) const {
    if (w_ == 0 || z < gz0_ || z >= gz0_ + h_) return {};
    return {rowStart(z), gx0_, gx0_ + w_ - 1};
  }

  // Item i of the last pack has a new place in the world's order.
  void reorder(size_t i, uint32_t order) {
    for (uint32_t p = placeStart_[i]; p < placeStart_[i + 1]; ++p) {
      uint32_t at = places_[p];
      uint32_t& o = blocks_[at / 4].order[at % 4];
      o = (order << 2) | (o & 3);
    }
  }
  // Item i of the last pack leaves: its bounds become NaN, which overlap nothing.
  void kill(size_t i) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (uint32_t p = placeStart_[i]; p < placeStart_[i + 1]; ++p) {
      uint32_t at = places_[p];
      blocks_[at / 4].minx[at % 4] = blocks_[at / 4].maxx[at % 4] = nan;
    }
  }

  // The nearest hit so far: of equally near ones the earliest in the world's order.
  struct RayBest {
    float t = std::numeric_limits<float>::infinity();
    uint32_t order = UINT32_MAX;
    uint32_t slot = UINT32_MAX;
    void offer(float d, uint32_t o, uint32_t s) {
      if (d >= 0 && (d < t || (d == t && o < order))) {
        t = d;
        order = o;
        slot = s;
      }
    }
  };

  // Grows with every pack (which moves the blocks).
  uint64_t packs() const { return packs_; }

 private:
  std::vector<uint32_t> placeStart_, places_;
  uint64_t packs_ = 0;
};

// What queries walk: the static grid and the colliders binned every step (those with a body and
// the statics not settled into the static grid) on one lattice, each cell one run of blocks.
// It is laid out every step with a counting sort: a cell that holds binned colliders gets a
// copy of the static grid's blocks for that cell followed by theirs; any other cell's run is
// the static grid's own. Between steps it keeps the bounds colliders had when the step began:
// the world checks at a hit that the collider still counts, and takes its current place in
// the order.
class CellView : public Cells {
 public:
  // Lays out the view over the static grid's cells and the binned items (on the same lattice
  // of edge `cell`, the static grid's). The lattice and the static runs are kept while they
  // still cover everything and the static grid was not laid out again; then only the cells
  // binned items touch are visited.
  //
  // The items with a body meet what lies before them in their cells as they are written:
  // pairs.begin(item) first, then pairs.meet<again>(slot, word, body) for every lane whose
  // bounds overlap the item's (once per cell they share, only triggers for an item that is
  // not one; `again` when the item spans several cells), then pairs.end(). A cell
  // holds its static blocks first, then the binned items in input order, so an item meets
  // every static item, every binned one before it in the input, and none after it.
  template <class P>
  void build(const Grid& statics, const GridInput* in, size_t n, float cell, P& pairs) {
    const float inv = 1.f / cell;
    rects_.resize(n);
    CellRect need = statics.extent();
    if (need.x0 > need.x1) need = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
    size_t lanesAll = 0;  // cells of all items, each counted once per item
    for (size_t i = 0; i < n; ++i) {
      const CellRect r = rectOf(in[i].b, inv);
      rects_[i] = r;
      need.cover(r);
      lanesAll += static_cast<size_t>(r.x1 - r.x0 + 1) * static_cast<size_t>(r.z1 - r.z0 + 1);
    }
    if (need.x0 > need.x1) {
      w_ = h_ = 0;
      binned_.clear();
      return;
    }
    const long long needCells = static_cast<long long>(need.x1 - need.x0 + 1) * (need.z1 - need.z0 + 1);
    const bool keepLattice = w_ && cell == cell_ && staticPacks_ == statics.packs() && need.x0 >= gx0_ &&
                      need.x1 < gx0_ + w_ && need.z0 >= gz0_ && need.z1 < gz0_ + h_ &&
                      static_cast<long long>(w_) * h_ <= 4 * needCells + 64;
    if (keepLattice) {
      for (uint32_t k : binned_) runs_[k] = staticRuns_[k];
    } else {
      // A new lattice, with room to spare on every side.
      cell_ = cell;
      inv_ = inv;
      staticPacks_ = statics.packs();
      const int mx = (need.x1 - need.x0) / 4 + 1, mz = (need.z1 - need.z0) / 4 + 1;
      gx0_ = need.x0 - mx;
      gz0_ = need.z0 - mz;
      w_ = need.x1 - need.x0 + 1 + 2 * mx;
      h_ = need.z1 - need.z0 + 1 + 2 * mz;
      const size_t cells = static_cast<size_t>(w_) * static_cast<size_t>(h_);
      staticRuns_.resize(cells);
      runs_.resize(cells);
      Run* const own = staticRuns_.data();
      Run* const walked = runs_.data();
      for (int z = gz0_; z < gz0_ + h_; ++z) {
        const Grid::Row sr = statics.row(z);
        for (int x = gx0_; x < gx0_ + w_; ++x) {
          uint32_t from = 0, blocks = 0;
          sr.run(x, from, blocks);
          const size_t k = cellIndex(x, z);
          own[k] = walked[k] = {statics.blocks_.data() + from, statics.lanes_.data() + from, blocks};
        }
      }
      // count_ is all zeros between layouts: only new cells need clearing.
      if (count_.size() < cells) count_.resize(cells, 0);
    }
    binned_.resize(lanesAll);
    uint32_t* const counts = count_.data();
    uint32_t* const firstSeen = binned_.data();
    size_t seen = 0;
    for (const CellRect& r : rects_) {
      const uint32_t first = static_cast<uint32_t>(cellIndex(r.x0, r.z0));
      if (r.x0 == r.x1 && r.z0 == r.z1) {  // most items lie in one cell
        if (counts[first]++ == 0) firstSeen[seen++] = first;
        continue;
      }
      for (uint32_t row = first, z = 0; z <= static_cast<uint32_t>(r.z1 - r.z0); ++z, row += static_cast<uint32_t>(w_))
        for (uint32_t k = row; k <= row + static_cast<uint32_t>(r.x1 - r.x0); ++k)
          if (counts[k]++ == 0) firstSeen[seen++] = k;
    }
    binned_.resize(seen);
    // Each binned cell: a copy of its static blocks, then its items rounded up to whole blocks.
    binnedAt_.resize(binned_.size());
    uint32_t total = 0;
    for (size_t i = 0; i < binned_.size(); ++i) {
      const uint32_t k = binned_[i];
      binnedAt_[i] = total;
      const uint32_t own = staticRuns_[k].n, blocks = own + (count_[k] + 3) / 4;
      count_[k] = (total + own) * 4;  // from here on: the next free lane of the cell
      total += blocks;
    }
    blocks_.resize(total);
    lanes_.resize(total);
    const simd::F4 nan = simd::splat(std::numeric_limits<float>::quiet_NaN());
    Block* const blocks = blocks_.data();
    uint16_t* const lanes = lanes_.data();
    for (size_t i = 0; i < binned_.size(); ++i) {
      const uint32_t k = binned_[i], at = binnedAt_[i];
      const uint32_t end = i + 1 < binned_.size() ? binnedAt_[i + 1] : total;
      const Run& sr = staticRuns_[k];
      // Most binned cells have no static items, the others a block or two: copied in place
      // rather than by a library call each.
      for (uint32_t q = 0; q < sr.n; ++q) {
        blocks[at + q] = sr.blocks[q];
        lanes[at + q] = sr.lanes[q];
      }
      // A binned cell has at least one block of its own items.
      uint32_t j = at + sr.n;
      do {
        simd::store(blocks[j].minx, nan);
        simd::store(blocks[j].maxx, nan);
        lanes[j] = 0;
      } while (++j < end);
      runs_[k] = {blocks + at, lanes + at, end - at};
    }
    for (size_t i = 0; i < n; ++i) {
      const CellRect& r = rects_[i];
      // What every cell of the item gets.
      const GridInput& g = in[i];
      const auto put = [&](uint32_t at) __attribute__((always_inline)) {
        const uint32_t l = at % 4;
        Block& bl = blocks[at / 4];
        bl.minx[l] = g.b.min.x;
        bl.miny[l] = g.b.min.y;
        bl.minz[l] = g.b.min.z;
        bl.maxx[l] = g.b.max.x;
        bl.maxy[l] = g.b.max.y;
        bl.maxz[l] = g.b.max.z;
        bl.slot[l] = g.slot;
        bl.order[l] = g.word;
        lanes[at / 4] = static_cast<uint16_t>(lanes[at / 4] | (g.bits << l));
      };
      uint32_t* row = counts + cellIndex(r.x0, r.z0);
      if (!((g.bits >> kBodyLanes) & 1)) {
        if (r.x0 == r.x1 && r.z0 == r.z1) {
          put((*row)++);
          continue;
        }
        for (int z = r.z0; z <= r.z1; ++z, row += w_)
          for (int x = 0; x <= r.x1 - r.x0; ++x) put(row[x]++);
        continue;
      }
      // An item with a body: written, then it meets the lanes of the cell up to its own block
      // (the lanes after its own are still blank there).
      using namespace simd;
      const BoxLanes B{splat(g.b.min.x), splat(g.b.min.y), splat(g.b.min.z),
                       splat(g.b.max.x), splat(g.b.max.y), splat(g.b.max.z)};
      const int keep = (g.word & kTrigger) ? 0xf : 0;
      pairs.begin(g);
      // In one cell, every lane is met once; over several, a partner sharing more than one
      // is met in each (the finder tells them apart).
      const auto once = [&pairs](uint32_t slot, uint32_t word, int body) __attribute__((always_inline)) {
        pairs.template meet<false>(slot, word, body);
      };
      const auto again = [&pairs](uint32_t slot, uint32_t word, int body) __attribute__((always_inline)) {
        pairs.template meet<true>(slot, word, body);
      };
      const auto look = [&](uint32_t* at, const auto& meet) __attribute__((always_inline)) {
        const uint32_t lane = (*at)++;
        put(lane);
        const Run& run = runs_[static_cast<size_t>(at - counts)];
        const uint32_t own = lane / 4 - static_cast<uint32_t>(run.blocks - blocks);
        overlaps(run.blocks, run.lanes, own, B, keep, meet);
        // The item's own block: the lanes before its own.
        const Block& bl = blocks[lane / 4];
        const int fl = lanes[lane / 4];
        int m = overlapMask(bl, B) & ((fl >> 4) | keep) & ((1 << (lane % 4)) - 1);
        while (m) {
          const int l = lowestBit(m);
          m &= m - 1;
          meet(bl.slot[l], bl.order[l], (fl >> (kBodyLanes + l)) & 1);
        }
      };
      if (r.x0 == r.x1 && r.z0 == r.z1) {
        look(row, once);
      } else {
        for (int z = r.z0; z <= r.z1; ++z, row += w_)
          for (int x = 0; x <= r.x1 - r.x0; ++x) look(row + x, again);
      }
      pairs.end();
    }
    for (uint32_t k : binned_) counts[k] = 0;
  }

  // Hands every item that the ray hits to hit(slot, word, t) (boxes whose bounds are their
  // shape, with the slab test's distance) or exact(slot, word) (the rest), leaving out the slot
  // `ignore` and, with skipTriggers, triggers. Four items at a time are checked against the
  // bounds of the ray's segment and take the slab test together. Cells go along the ray's main
  // axis nearest first and stop once the next ones start beyond bestT (which the callbacks
  // lower).
  template <class H, class E>
  void forRay(const shapes::Ray& ray, const float& bestT, uint32_t ignore, bool skipTriggers, H&& hit, E&& exact,
              Physics::Stats& stats) const {
    CellRect r;
    if (!clip(ray.seg, r)) return;
    if (shapes::alongX(ray))
      walkRay<true>(ray, r, bestT, ignore, skipTriggers, hit, exact, stats);
    else
      walkRay<false>(ray, r, bestT, ignore, skipTriggers, hit, exact, stats);
  }

  // A ray along x (see shapes::alongX) as shapes::makeRay makes it, in the floats that matter:
  // its origin, its segment's x bounds, dir.x, 1 / dir.x and its length.
  struct AlongX {
    float ox, oy, oz, x0, x1, dx, ix, maxd;
  };
  // forRay() for a ray along x in a view whose order words are the world's, keeping the nearest
  // hit itself: `best` is offered each box the slab test hits and, for the rest, the distance
  // exact(slot) gives. The same answers; on its own, with only what such a ray needs, so that
  // the walk keeps the ray and the nearest hit in registers.
  template <class E>
  inline __attribute__((always_inline)) void nearestAlongX(const AlongX& ray, Grid::RayBest& best, uint32_t ignore,
                                               bool skipTriggers, E& exact, Physics::Stats& stats) const {
    using namespace simd;
    if (w_ == 0) return;
    // The cells of the segment, as clip() finds them: its z bounds are both the origin's, one
    // row of cells.
    alignas(16) int32_t c[4];
    floorToInt(max(splat(-1e9f), min(splat(1e9f), set(ray.x0, ray.x1, ray.oz, ray.oz) * splat(inv_))), c);
    const int x0 = std::max(gx0_, c[0]), x1 = std::min(gx0_ + w_ - 1, c[1]), z = c[2];
    if (x0 > x1 || z < gz0_ || z >= gz0_ + h_) return;
    const XLanes X{splat(ray.x0), splat(ray.x1), splat(ray.ox), splat(ray.oy), splat(ray.oz), splat(ray.ix)};
    const float maxd = ray.maxd, da = ray.dx, ox = ray.ox;
    float bt = best.t;
    uint32_t bo = best.order, bs = best.slot;
    // Grid::RayBest::offer for a distance that is not negative (the slab test's verdict).
    auto offer = [&](float d, uint32_t o, uint32_t s) __attribute__((always_inline)) {
      if (d < bt || (d == bt && o < bo)) {
        bt = d;
        bo = o;
        bs = s;
      }
    };
    auto onHit = [&](uint32_t s, uint32_t word, float t) __attribute__((always_inline)) { offer(t, word >> 2, s); };
    auto onExact = [&](uint32_t s, uint32_t word) {
      const float d = exact(s);
      if (d >= 0) offer(d, word >> 2, s);
    };
    F4 lim = splat(limit(maxd, bt));
    const int skip = skipTriggers ? 0xf : 0;
    const bool forward = da >= 0;
    const int first = forward ? x0 : x1, last = forward ? x1 : x0, step = forward ? 1 : -1;
    const Run* run = runs_.data() + cellIndex(first, z);
    uint64_t blocks = 0, narrow = 0;
    int a = first;
    for (;; a += step, run += step) {
      blocks += run->n;
      raysAlongX(run->blocks, run->lanes, run->n, X, lim, bt, maxd, ignore, skip, onHit, onExact, narrow);
      if (a == last) break;
      // Where the ray enters the next cell, in the slab test's own floats: a box that lies
      // beyond that edge only is entered at (its near x - ox) * ix, no nearer. (Without a hit
      // bt is +inf, which no distance exceeds.)
      const float edge = static_cast<float>(a + step + (forward ? 0 : 1)) * cell_;
      if ((edge - ox) * ray.ix > bt) break;
    }
    stats.cellsVisited += static_cast<uint64_t>((a - first) * step + 1);
    stats.itemsScanned += 4 * blocks;
    stats.narrowTests += narrow;
    best.t = bt;
    best.order = bo;
    best.slot = bs;
  }

 private:
  template <bool kAlongX, class H, class E>
  inline __attribute__((always_inline)) void walkRay(const shapes::Ray& ray, const CellRect& r, const float& bestT,
                                                     uint32_t ignore, bool skipTriggers, H& hit, E& exact,
                                                     Physics::Stats& stats) const {
    using namespace simd;
    const Collider::Bounds& q = ray.seg;
    RayLanes L;
    XLanes X;
    if constexpr (kAlongX)
      X = {splat(q.min.x),      splat(q.max.x),      splat(ray.origin.x),
           splat(ray.origin.y), splat(ray.origin.z), splat(ray.invDir.x)};
    else
      L = {{splat(q.min.x), splat(q.min.y), splat(q.min.z), splat(q.max.x), splat(q.max.y), splat(q.max.z)},
           splat(ray.origin.x),
           splat(ray.origin.y),
           splat(ray.origin.z),
           splat(ray.invDir.x),
           splat(ray.invDir.y),
           splat(ray.invDir.z)};
    const float maxd = ray.maxDistance;
    F4 lim = splat(limit(maxd, bestT));
    const int skip = skipTriggers ? 0xf : 0;
    uint64_t blocks = 0, narrow = 0;
    const bool alongX = kAlongX || std::fabs(ray.dir.x) >= std::fabs(ray.dir.z);
    const float da = alongX ? ray.dir.x : ray.dir.z, oa = alongX ? ray.origin.x : ray.origin.z;
    const float ia = alongX ? ray.invDir.x : ray.invDir.z;
    const bool forward = da >= 0, mayStop = std::fabs(da) > 1e-6f;
    const int lo = alongX ? r.x0 : r.z0, hi = alongX ? r.x1 : r.z1;
    const int first = forward ? lo : hi, last = forward ? hi : lo, step = forward ? 1 : -1;
    // From one cell of the walk to the next across it, and to the next along the main axis.
    const ptrdiff_t across = alongX ? w_ : 1, along = alongX ? step : step * static_cast<ptrdiff_t>(w_);
    // (A ray along x has one z: its segment's z bounds are both the origin's.)
    const int span = kAlongX ? 1 : alongX ? r.z1 - r.z0 + 1 : r.x1 - r.x0 + 1;
    const Run* column = runs_.data() + (alongX ? cellIndex(first, r.z0) : cellIndex(r.x0, first));
    int a = first;
    for (;; a += step, column += along) {
      const Run* run = column;
      for (int c = 0; c < span; ++c, run += across) {
        blocks += run->n;
        if constexpr (kAlongX)
          raysAlongX(run->blocks, run->lanes, run->n, X, lim, bestT, maxd, ignore, skip, hit, exact, narrow);
        else
          rays(run->blocks, run->lanes, run->n, L, lim, bestT, maxd, ignore, skip, hit, exact, narrow);
      }
      if (a == last) break;
      if (mayStop) {
        // Where the ray enters the next column (or row) of cells, in the slab test's own floats:
        // a box beyond that edge only is entered no nearer than (its near side - oa) * ia.
        // (Without a hit bestT is +inf, which no distance exceeds.)
        const float edge = static_cast<float>(a + step + (forward ? 0 : 1)) * cell_;
        if ((edge - oa) * ia > bestT) break;
      }
    }
    stats.cellsVisited += static_cast<uint64_t>(span) * static_cast<uint64_t>((a - first) * step + 1);
    stats.itemsScanned += 4 * blocks;
    stats.narrowTests += narrow;
  }

  struct Run {
    const Block* blocks = nullptr;
    const uint16_t* lanes = nullptr;
    uint32_t n = 0;
  };
  std::vector<Run> runs_;         // what queries walk, by cell
  std::vector<Run> staticRuns_;   // the static grid's blocks, by cell of the lattice
  uint64_t staticPacks_ = ~0ull;  // the static grid's layout they belong to
  // The cells holding binned items (count_ is zero elsewhere), and where their blocks start.
  std::vector<uint32_t> binned_, binnedAt_;
};

}  // namespace pc
