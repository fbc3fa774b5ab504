// Cost of one physics step with the traffic of a long race: 1,000 moving trigger volumes
// (cars) on 40 roads, 100 chickens, the static belts and roads, and 3,000 rays of 10 units.
// Arguments: steps (2000), then steps of the brute-force reference timed after them (10).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/engine.h"
#include "engine/physics_reference.h"

// Builds a fixed scene, then times a loop that moves the cars, steps the physics world and casts
// rays from the cars. Each step gives three times: the contacts, the rays and their sum.
// Afterwards the cars stand still while PhysicsReference answers the same questions, first timed
// and then compared with the world's answers. The times are sorted at the end to print medians and
// RESULT lines.
int main(int argc, char** argv) {
  int steps = argc > 1 ? std::atoi(argv[1]) : 2000;
  pc::Engine e;
  // The fixed seed places cars and chickens identically in each run, so timings of different
  // builds describe the same scene.
  pc::Random rnd(1);
  constexpr int kRoads = 40, kCars = 1000, kChickens = 100, kRays = 3000;
  // Each road takes 6 units of depth: the belt at z and the road 3 units behind it. The belts run
  // from z = 0 to z = -234.
  for (int r = 0; r < kRoads; ++r) {
    float z = -6.f * static_cast<float>(r);
    auto* belt = e.createObject("belt");
    belt->transform().setPosition({0, 0, z});
    auto* bc = belt->addComponent<pc::BoxCollider>();
    bc->isTrigger = true;
    bc->size = {60, 1, 2};
    auto* road = e.createObject("road");
    road->transform().setPosition({0, 0, z - 3});
    auto* rc = road->addComponent<pc::BoxCollider>();
    rc->isTrigger = true;
    rc->size = {60, 0.2f, 3};
  }
  std::vector<pc::GameObject*> cars;
  for (int i = 0; i < kCars; ++i) {
    auto* car = e.createObject("car");
    // Deals the cars out in turn, 25 to each road, and the z below matches the centre of that
    // road.
    int road = i % kRoads;
    car->transform().setPosition({rnd.range(-30.f, 30.f), 0.5f, -6.f * static_cast<float>(road) - 3.f});
    auto* c = car->addComponent<pc::BoxCollider>();
    c->isTrigger = true;
    c->size = {2, 1, 1};
    car->addComponent<pc::Rigidbody>();
    cars.push_back(car);
  }
  for (int i = 0; i < kChickens; ++i) {
    auto* ch = e.createObject("chicken");
    // The depth of 240 units spans all 40 roads, so the chickens lie scattered among the traffic.
    ch->transform().setPosition({rnd.range(-10.f, 10.f), 0.5f, -rnd.range(0.f, 240.f)});
    ch->addComponent<pc::SphereCollider>()->radius = 0.4f;
  }
  std::vector<double> us, stepUs, rayUs;
  std::vector<pc::Vec3> carPos(cars.size());
  std::vector<const pc::Collider*> carCol;
  for (auto* c : cars) carCol.push_back(c->getComponent<pc::BoxCollider>());
  us.reserve(static_cast<size_t>(steps));
  long hits = 0;
  for (int s = 0; s < steps; ++s) {
    for (size_t i = 0; i < cars.size(); ++i) {
      pc::Transform& t = cars[i]->transform();
      pc::Vec3 p = t.position();
      // Odd cars move right and even ones left. As the number of roads is even, a car and its road
      // are both odd or both even, so all cars on one road go the same way. Past 30 they reappear
      // at the other end, which keeps the traffic density constant.
      p.x += (i % 2 ? 0.15f : -0.15f);
      if (p.x > 30) p.x = -30;
      if (p.x < -30) p.x = 30;
      t.setPosition(p);
    }
    // Where each car casts from, as its own behaviour would know it.
    for (size_t i = 0; i < cars.size(); ++i) carPos[i] = cars[i]->transform().position();
    auto t0 = std::chrono::steady_clock::now();
    e.physics().step(0.02f);
    auto tm = std::chrono::steady_clock::now();
    stepUs.push_back(std::chrono::duration<double, std::micro>(tm - t0).count());
    // Ray r starts at car r % 1000, so each car casts three times. 1000 is even, so the direction
    // depends on the car alone: odd cars cast right and even ones left, the way they drive.
    for (int r = 0; r < kRays; ++r) {
      size_t i = static_cast<size_t>(r) % cars.size();
      pc::RaycastHit hit;
      // Adding up the results also gives the compiler a reason to keep the casts, as the sum is
      // printed later.
      hits += e.physics().raycast(carPos[i], r % 2 ? pc::Vec3{1, 0, 0} : pc::Vec3{-1, 0, 0}, hit, 10.f, carCol[i]);
    }
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    rayUs.push_back(std::chrono::duration<double, std::micro>(t1 - tm).count());
  }
  // The same queries by brute force (every pair, every collider per ray) in the same run, for
  // a few steps: what the broad phase saves, and a check that the answers agree.
  const int refSteps = argc > 2 ? std::max(0, std::atoi(argv[2])) : 10;
  std::vector<double> refUs;
  long refMismatches = 0;
  pc::PhysicsReference ref(e.physics());
  for (int s = 0; s < refSteps; ++s) {
    for (size_t i = 0; i < cars.size(); ++i) carPos[i] = cars[i]->transform().position();
    auto t0 = std::chrono::steady_clock::now();
    // Part of the timed section, because the reference works from this copy of the state and has
    // to pay for making it.
    ref.snapshot();
    size_t pairs = ref.touchingPairs().size();
    for (int r = 0; r < kRays; ++r) {
      size_t i = static_cast<size_t>(r) % cars.size();
      pc::RaycastHit hit;
      ref.raycast(carPos[i], r % 2 ? pc::Vec3{1, 0, 0} : pc::Vec3{-1, 0, 0}, hit, 10.f, carCol[i]);
    }
    refUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    // The world's answers for the same state, untimed.
    e.physics().step(0.02f);
    // Compares only the number of touching pairs, not which ones they are. The rays below are
    // compared one by one.
    if (pairs != e.physics().contactCount()) ++refMismatches;
    for (int r = 0; r < kRays; ++r) {
      size_t i = static_cast<size_t>(r) % cars.size();
      pc::RaycastHit a, b;
      bool ha = e.physics().raycast(carPos[i], r % 2 ? pc::Vec3{1, 0, 0} : pc::Vec3{-1, 0, 0}, a, 10.f, carCol[i]);
      bool hb = ref.raycast(carPos[i], r % 2 ? pc::Vec3{1, 0, 0} : pc::Vec3{-1, 0, 0}, b, 10.f, carCol[i]);
      // The floats are compared exactly, without a tolerance, so even a difference in the last bit
      // counts as a disagreement.
      if (ha != hb || a.collider != b.collider || a.distance != b.distance || !(a.point == b.point)) ++refMismatches;
    }
  }
  std::sort(refUs.begin(), refUs.end());
  std::sort(us.begin(), us.end());
  std::sort(stepUs.begin(), stepUs.end());
  std::sort(rayUs.begin(), rayUs.end());
  const double rayMedian = rayUs[rayUs.size() / 2];
  std::printf("contacts and bodies alone: median %.1f us\n", stepUs[stepUs.size() / 2]);
  std::printf("rays alone: median %.1f us, %.1f ns per ray\n", rayMedian, rayMedian * 1000.0 / kRays);
  // Indexes into the sorted times: with 2,000 steps the median is us[1000] and the p99 us[1980].
  // The multiplication comes first, because 99 / 100 alone would be 0 in integers.
  double median = us[us.size() / 2], p99 = us[us.size() * 99 / 100], worst = us.back();
  std::printf("physics step: %d colliders, %d moving triggers, %d rays of 10 units, %d steps\n",
              static_cast<int>(e.physics().colliderCount()), kCars, kRays, steps);
  std::printf("median %.1f us, p99 %.1f us, worst %.1f us, contacts %zu, ray hits per step %.0f\n", median, p99, worst,
              e.physics().contactCount(), static_cast<double>(hits) / steps);
  auto& st = e.physics().stats;
  std::printf("per ray: %.1f cells, %.1f items scanned, %.1f exact tests\n", double(st.cellsVisited) / st.rays,
              double(st.itemsScanned) / st.rays, double(st.narrowTests) / st.rays);
  if (!refUs.empty()) {
    double refMedian = refUs[refUs.size() / 2];
    std::printf(
        "brute-force reference (every pair, every collider per ray): median %.1f us over %d steps, "
        "%.1f times the world's step; %ld disagreements\n",
        refMedian, refSteps, refMedian / median, refMismatches);
    std::printf("RESULT physics_reference_ratio=%.1f\n", refMedian / median);
  }
  std::printf("RESULT physics_step_us=%.1f\n", median);
  // The median is in microseconds for all 3,000 rays of a step, so 300 us would be 100 ns per ray.
  std::printf("RESULT physics_ray_ns=%.1f\n", rayMedian * 1000.0 / kRays);
  return 0;
}
