// Randomised worlds checked step by step against the brute-force reference: the same new
// contacts reported in the same order, the same contact count, the same first hits (collider
// and distance, bit for bit), with colliders moving, switching off and on, deactivated,
// removed and created between steps, rotated boxes and spheres, on fine and coarse grids, rays
// short, long and without an end.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics_reference.h"

namespace {

struct Heard {
  std::string self, other;
  bool operator==(const Heard&) const = default;
};
std::vector<Heard>* gHeard = nullptr;

struct Listener : pc::Behaviour {
  void onTriggerEnter(pc::Collider& other) override {
    gHeard->push_back({gameObject()->name(), other.gameObject()->name()});
  }
};

uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

struct WorldSpec {
  const char* name;
  float spread;   // colliders lie within +-spread along x and z
  float cell;     // smallest cell edge
  float maxSize;  // largest box edge or sphere radius
  int colliders;
  bool rotations;  // arbitrary rotations besides quarter turns
};

class RandomWorld {
 public:
  RandomWorld(const WorldSpec& spec, uint32_t seed) : spec_(spec), rnd_(seed) {
    e_.physics().setCellSize(spec.cell);
    for (int i = 0; i < spec.colliders; ++i) create();
  }

  pc::Engine& engine() { return e_; }

  void create() {
    std::string name = "c" + std::to_string(serial_++);
    pc::Transform* parent = nullptr;
    // Some colliders ride on a body held by their parent.
    if (rnd_.range(0, 4) == 0) {
      auto* holder = e_.createObject(name + "-body");
      holder->transform().setPosition(point());
      holder->addComponent<pc::Rigidbody>();
      parent = &holder->transform();
      holders_.push_back(holder);
    }
    auto* g = e_.createObject(name, parent);
    g->transform().setPosition(parent ? parent->position() + pc::Vec3{rnd_.range(-1.f, 1.f), 0, 0} : point());
    orient(g);
    if (rnd_.range(0, 5) == 0)
      g->transform().setLocalScale({rnd_.range(0.5f, 2.f), rnd_.range(0.5f, 2.f), rnd_.range(0.5f, 2.f)});
    pc::Collider* c;
    if (rnd_.range(0, 3) == 0) {
      auto* s = g->addComponent<pc::SphereCollider>();
      s->radius = rnd_.range(0.1f, spec_.maxSize);
      c = s;
    } else {
      auto* b = g->addComponent<pc::BoxCollider>();
      b->size = {rnd_.range(0.2f, spec_.maxSize), rnd_.range(0.2f, spec_.maxSize), rnd_.range(0.2f, spec_.maxSize)};
      c = b;
    }
    c->center = {rnd_.range(-0.5f, 0.5f), rnd_.range(-0.5f, 0.5f), rnd_.range(-0.5f, 0.5f)};
    c->isTrigger = rnd_.range(0, 2) != 0;
    if (!parent && rnd_.range(0, 2) == 0) g->addComponent<pc::Rigidbody>();
    g->addComponent<Listener>();
    objects_.push_back(g);
    // A twin of the same shape in exactly the same place now and then: equally near hits.
    if (rnd_.range(0, 6) == 0 && !parent) {
      auto* twin = e_.createObject(name + "-twin");
      twin->transform().setPosition(g->transform().position());
      twin->transform().setRotation(g->transform().rotation());
      twin->transform().setLocalScale(g->transform().localScale());
      pc::Collider* tc;
      if (auto* s = dynamic_cast<pc::SphereCollider*>(c)) {
        auto* ts = twin->addComponent<pc::SphereCollider>();
        ts->radius = s->radius;
        tc = ts;
      } else {
        auto* tb = twin->addComponent<pc::BoxCollider>();
        tb->size = static_cast<pc::BoxCollider*>(c)->size;
        tc = tb;
      }
      tc->center = c->center;
      tc->isTrigger = rnd_.range(0, 1) != 0;
      twin->addComponent<Listener>();
      objects_.push_back(twin);
    }
  }

  // Moves, switches, removals and creations, all before the coming step.
  void churn() {
    for (size_t i = 0; i < objects_.size(); ++i) {
      pc::GameObject* g = objects_[i];
      int roll = rnd_.range(0, 99);
      if (roll < 25) {
        pc::Vec3 p = g->transform().position();
        g->transform().setPosition(p +
                                   pc::Vec3{rnd_.range(-1.5f, 1.5f), rnd_.range(-0.3f, 0.3f), rnd_.range(-1.5f, 1.5f)});
      } else if (roll < 28) {
        orient(g);
      } else if (roll < 32) {
        auto* c = g->getComponent<pc::Collider>();
        c->setEnabled(!c->enabled());
      } else if (roll < 35) {
        g->setActive(!g->activeSelf());
      } else if (roll < 36) {
        g->getComponent<pc::Collider>()->isTrigger ^= true;
      } else if (roll < 37) {
        if (auto* b = dynamic_cast<pc::BoxCollider*>(g->getComponent<pc::Collider>())) b->size = b->size * 1.5f;
      } else if (roll < 39) {
        // What a shape is made of besides its placement: the centre, a sphere's radius, the scale.
        auto* c = g->getComponent<pc::Collider>();
        c->center = c->center + pc::Vec3{rnd_.range(-0.5f, 0.5f), rnd_.range(-0.2f, 0.2f), rnd_.range(-0.5f, 0.5f)};
      } else if (roll < 40) {
        if (auto* s = dynamic_cast<pc::SphereCollider*>(g->getComponent<pc::Collider>()))
          s->radius *= rnd_.range(0.6f, 1.5f);
        else
          g->transform().setLocalScale({rnd_.range(0.5f, 2.f), rnd_.range(0.5f, 2.f), rnd_.range(0.5f, 2.f)});
      } else if (roll < 41) {
        if (auto* rb = g->getComponent<pc::Rigidbody>())
          e_.destroy(rb);
        else if (!g->transform().parent())
          g->addComponent<pc::Rigidbody>();
      }
    }
    for (auto* h : holders_)
      if (rnd_.range(0, 3) == 0)
        h->transform().setPosition(h->transform().position() + pc::Vec3{rnd_.range(-1.f, 1.f), 0, 0});
    if (rnd_.range(0, 3) == 0) create();
    removeSome(2);
    e_.frame(0);  // removals and added components settle; no physics step
  }

  // Only what moves with a body moves: static geometry keeps still.
  void moveBodies() {
    for (pc::GameObject* g : objects_)
      if (g->getComponent<pc::Collider>()->attachedRigidbody() && rnd_.range(0, 1) == 0)
        g->transform().setPosition(g->transform().position() +
                                   pc::Vec3{rnd_.range(-1.f, 1.f), 0, rnd_.range(-1.f, 1.f)});
    e_.frame(0);
  }

  // A few static colliders move, turn, grow or switch; a few objects go or come.
  void disturbStatics(int most) {
    for (int k = rnd_.range(0, most); k > 0 && !objects_.empty(); --k) {
      pc::GameObject* g = objects_[static_cast<size_t>(rnd_.range(0, static_cast<int>(objects_.size()) - 1))];
      auto* c = g->getComponent<pc::Collider>();
      if (c->attachedRigidbody()) continue;
      switch (rnd_.range(0, 3)) {
        case 0: g->transform().setPosition(g->transform().position() + pc::Vec3{rnd_.range(-3.f, 3.f), 0, 0}); break;
        case 1: orient(g); break;
        case 2:
          if (auto* b = dynamic_cast<pc::BoxCollider*>(c)) b->size = b->size * 1.25f;
          break;
        default: c->setEnabled(!c->enabled()); break;
      }
    }
    if (rnd_.range(0, 3) == 0) create();
    removeSome(1);
    e_.frame(0);
  }

  // Removals and switches after a step: rays must stop seeing them at once.
  void removeSome(int most) {
    int n = rnd_.range(0, most);
    for (int k = 0; k < n && !objects_.empty(); ++k) {
      size_t i = static_cast<size_t>(rnd_.range(0, static_cast<int>(objects_.size()) - 1));
      pc::GameObject* g = objects_[i];
      if (rnd_.range(0, 1) == 0) {
        e_.destroy(g);
        objects_.erase(objects_.begin() + static_cast<long>(i));
      } else {
        g->getComponent<pc::Collider>()->setEnabled(false);
      }
    }
  }

  pc::Vec3 point() {
    return {rnd_.range(-spec_.spread, spec_.spread), rnd_.range(-1.f, 1.f), rnd_.range(-spec_.spread, spec_.spread)};
  }

  void orient(pc::GameObject* g) {
    int kind = rnd_.range(0, spec_.rotations ? 3 : 1);
    pc::Quat q;
    if (kind == 1) q = pc::Quat::euler(0, 90.f * static_cast<float>(rnd_.range(0, 3)), 0);
    if (kind >= 2) q = pc::Quat::euler(rnd_.range(0.f, 360.f), rnd_.range(0.f, 360.f), rnd_.range(0.f, 360.f));
    g->transform().setRotation(q);
  }

  struct RayCase {
    pc::Vec3 origin, dir;
    float length;
    const pc::Collider* ignore;
  };
  RayCase ray() {
    RayCase r;
    r.origin = point();
    switch (rnd_.range(0, 3)) {
      case 0: r.dir = {rnd_.range(0, 1) ? 1.f : -1.f, 0, 0}; break;
      case 1: r.dir = {0, 0, rnd_.range(0, 1) ? 1.f : -1.f}; break;
      case 2: r.dir = {rnd_.range(-1.f, 1.f), 0, rnd_.range(-1.f, 1.f)}; break;
      default: r.dir = {rnd_.range(-1.f, 1.f), rnd_.range(-1.f, 1.f), rnd_.range(-1.f, 1.f)}; break;
    }
    r.length = rnd_.range(0.5f, spec_.spread);
    // Now and then a ray without an end (it walks every cell up to the edge of the world).
    if (rnd_.range(0, 9) == 0) r.length = std::numeric_limits<float>::infinity();
    r.ignore = nullptr;
    if (!objects_.empty() && rnd_.range(0, 2) == 0) {
      pc::GameObject* g = objects_[static_cast<size_t>(rnd_.range(0, static_cast<int>(objects_.size()) - 1))];
      r.ignore = g->getComponent<pc::Collider>();
      r.origin = g->transform().position();
    }
    return r;
  }

  pc::Random& random() { return rnd_; }

 private:
  WorldSpec spec_;
  pc::Random rnd_;
  pc::Engine e_;
  std::vector<pc::GameObject*> objects_, holders_;
  int serial_ = 0;
};

std::string describe(const pc::Collider* c) { return c ? c->gameObject()->name() : "nothing"; }

void compareRays(RandomWorld& w, pc::PhysicsReference& ref, int count, const std::string& when) {
  pc::Physics& p = w.engine().physics();
  for (int i = 0; i < count; ++i) {
    auto r = w.ray();
    p.queriesHitTriggers = w.random().range(0, 4) != 0;
    pc::RaycastHit got, want;
    bool g = p.raycast(r.origin, r.dir, got, r.length, r.ignore);
    bool x = ref.raycast(r.origin, r.dir, want, r.length, r.ignore);
    ASSERT_EQ(g, x) << when << " ray " << i << ": world hit " << describe(got.collider) << ", reference "
                    << describe(want.collider);
    if (!g) continue;
    ASSERT_EQ(got.collider, want.collider)
        << when << " ray " << i << ": " << describe(got.collider) << " vs " << describe(want.collider);
    ASSERT_EQ(bitsOf(got.distance), bitsOf(want.distance)) << when << " ray " << i;
    ASSERT_EQ(bitsOf(got.point.x), bitsOf(want.point.x)) << when << " ray " << i;
    ASSERT_EQ(bitsOf(got.point.y), bitsOf(want.point.y)) << when << " ray " << i;
    ASSERT_EQ(bitsOf(got.point.z), bitsOf(want.point.z)) << when << " ray " << i;
  }
  p.queriesHitTriggers = true;
}

// The step's new contacts are `fresh` (the brute force's), pair by pair and in its order.
void expectNewContacts(const pc::Physics& p, const std::vector<pc::Physics::Pair>& fresh) {
  ASSERT_EQ(p.lastEnters().size(), fresh.size());
  for (size_t i = 0; i < fresh.size(); ++i) {
    ASSERT_EQ(p.lastEnters()[i].a, fresh[i].a) << "contact " << i;
    ASSERT_EQ(p.lastEnters()[i].b, fresh[i].b) << "contact " << i;
  }
}

class PhysicsRandomTest : public ::testing::TestWithParam<WorldSpec> {};

TEST_P(PhysicsRandomTest, WorldMatchesBruteForceStepByStep) {
  const WorldSpec& spec = GetParam();
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomWorld w(spec, seed);
    pc::Physics& p = w.engine().physics();
    pc::PhysicsReference ref(p);
    std::vector<Heard> heard;
    gHeard = &heard;
    for (int step = 0; step < 40; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      w.churn();
      heard.clear();
      p.step(0.02f);
      ref.snapshot();
      std::vector<pc::Physics::Pair> fresh = ref.newContacts();
      std::vector<Heard> expected;
      for (const auto& pair : fresh) {
        expected.push_back({pair.a->gameObject()->name(), pair.b->gameObject()->name()});
        expected.push_back({pair.b->gameObject()->name(), pair.a->gameObject()->name()});
      }
      ASSERT_NO_FATAL_FAILURE(expectNewContacts(p, fresh));
      ASSERT_EQ(heard, expected);
      ASSERT_EQ(p.contactCount(), ref.touchingPairs().size());
      compareRays(w, ref, 60, "after the step");
      // Taken out between steps: gone for rays at once; created: seen where they are.
      w.removeSome(3);
      w.engine().frame(0);
      if (w.random().range(0, 1) == 0) w.create();
      ref.snapshot();
      compareRays(w, ref, 30, "between steps");
    }
    gHeard = nullptr;
  }
}

// Static geometry that keeps still for long stretches (and so settles into the grid kept across
// steps), then moves, grows, switches or goes again here and there, while bodies keep moving.
TEST_P(PhysicsRandomTest, StaticsThatSettleAndMoveAgainMatchBruteForce) {
  const WorldSpec& spec = GetParam();
  for (uint32_t seed : {4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomWorld w(spec, seed);
    pc::Physics& p = w.engine().physics();
    pc::PhysicsReference ref(p);
    std::vector<Heard> heard;
    gHeard = &heard;
    for (int step = 0; step < 420; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      // Calm stretches of 150 steps, each ended by a few steps of disturbance.
      const int phase = step % 160;
      if (phase < 150)
        w.moveBodies();
      else
        w.disturbStatics(4);
      p.step(0.02f);
      ref.snapshot();
      std::vector<pc::Physics::Pair> fresh = ref.newContacts();
      ASSERT_NO_FATAL_FAILURE(expectNewContacts(p, fresh));
      ASSERT_EQ(p.contactCount(), ref.touchingPairs().size());
      compareRays(w, ref, phase % 10 == 0 || phase >= 148 ? 40 : 4, "after the step");
      if (phase >= 150) {
        // Removed or switched off between steps: gone for rays at once.
        w.removeSome(2);
        w.engine().frame(0);
        ref.snapshot();
        compareRays(w, ref, 20, "between steps");
      }
    }
    gHeard = nullptr;
  }
}

// Rays on the edge cases of the slab test: starting exactly on a face or an edge with the
// direction along it (a 0 * inf in the test, with +0 and -0 components), from infinitely far,
// with a direction too long or too short to square or not of unit length, lengths that are
// NaN, zero, negative, exactly reaching a face or infinite, and boxes sharing faces so that
// equally near hits compete.
TEST(PhysicsRayEdges, RaysOnFacesAndOddLengthsMatchBruteForce) {
  pc::Engine e;
  const pc::Vec3 places[] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {2, 1, 2}, {-3, 0.5f, 0}, {4, 0, 4}};
  for (size_t i = 0; i < std::size(places); ++i) {
    auto* g = e.createObject("box" + std::to_string(i));
    g->transform().setPosition(places[i]);
    auto* b = g->addComponent<pc::BoxCollider>();
    b->size = {2, 1, 2};
    b->isTrigger = i % 2 == 1;
  }
  auto* s = e.createObject("ball");
  s->transform().setPosition({0, 3, 0});
  s->addComponent<pc::SphereCollider>()->radius = 0.5f;
  e.physics().step(0.02f);
  pc::PhysicsReference ref(e.physics());
  ref.snapshot();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float lengths[] = {nan, 0.f, -1.f, 1.f, 2.f, 3.f, 5.f, inf};
  const pc::Vec3 origins[] = {{-1, -0.5f, 0}, {-5, 0.5f, 0}, {-5, -0.5f, -1}, {1, 0, -5},   {3, 0.5f, 1},
                              {0, 5, 0},      {-5, 0, 1},    {1, -0.5f, 1},   {-inf, 0, 0}, {-5, inf, 0}};
  // Along x also unnormalised: long, short, tiny (its square below the smallest normal float)
  // and too tiny to square at all.
  const pc::Vec3 dirs[] = {{1, 0, 0},   {-1, 0, 0},   {1, -0.f, 0},  {-1, 0, -0.f},  {1e30f, 0, 0},
                           {0, 0, 1},   {0, 0, -1},   {0, -1, 0},    {1, 0, 1},      {0.6f, 0, 0.8f},
                           {2.5f, 0, 0}, {-0.001f, 0, 0}, {1e-20f, 0, 0}, {-1e-30f, 0, 0}};
  int hits = 0;
  for (bool triggers : {true, false}) {
    e.physics().queriesHitTriggers = triggers;
    for (const pc::Vec3& o : origins)
      for (const pc::Vec3& d : dirs)
        for (float len : lengths) {
          pc::RaycastHit got, want;
          bool g = e.physics().raycast(o, d, got, len);
          bool x = ref.raycast(o, d, want, len);
          SCOPED_TRACE(::testing::Message() << "from " << o.x << "," << o.y << "," << o.z << " along " << d.x << ","
                                            << d.y << "," << d.z << " for " << len);
          ASSERT_EQ(g, x);
          if (!g) continue;
          ++hits;
          ASSERT_EQ(got.collider, want.collider) << describe(got.collider) << " vs " << describe(want.collider);
          ASSERT_EQ(bitsOf(got.distance), bitsOf(want.distance));
          ASSERT_EQ(bitsOf(got.point.x), bitsOf(want.point.x));
          ASSERT_EQ(bitsOf(got.point.y), bitsOf(want.point.y));
          ASSERT_EQ(bitsOf(got.point.z), bitsOf(want.point.z));
        }
  }
  EXPECT_GT(hits, 0);
}

INSTANTIATE_TEST_SUITE_P(Worlds, PhysicsRandomTest,
                         ::testing::Values(WorldSpec{"compact_fine", 12, 1, 3, 80, true},
                                           WorldSpec{"compact_default", 15, 4, 4, 120, false},
                                           WorldSpec{"spread_coarse", 900, 4, 40, 150, true},
                                           WorldSpec{"big_shapes_fine_cells", 30, 0.5f, 25, 60, true}),
                         [](const ::testing::TestParamInfo<WorldSpec>& p) { return std::string(p.param.name); });

}  // namespace
