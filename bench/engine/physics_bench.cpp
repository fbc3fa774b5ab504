// Cost of one physics step with the traffic of a long race: 1,000 moving trigger volumes
// (cars) on 40 roads, 100 chickens, the static belts and roads, and 3,000 rays of 10 units.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/engine.h"

int main(int argc, char** argv) {
  int steps = argc > 1 ? std::atoi(argv[1]) : 2000;
  pc::Engine e;
  pc::Random rnd(1);
  constexpr int kRoads = 40, kCars = 1000, kChickens = 100, kRays = 3000;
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
    ch->transform().setPosition({rnd.range(-10.f, 10.f), 0.5f, -rnd.range(0.f, 240.f)});
    ch->addComponent<pc::SphereCollider>()->radius = 0.4f;
  }
  std::vector<double> us, stepUs;
  std::vector<pc::Vec3> carPos(cars.size());
  std::vector<const pc::Collider*> carCol;
  for (auto* c : cars) carCol.push_back(c->getComponent<pc::BoxCollider>());
  us.reserve(static_cast<size_t>(steps));
  long hits = 0;
  for (int s = 0; s < steps; ++s) {
    for (size_t i = 0; i < cars.size(); ++i) {
      pc::Transform& t = cars[i]->transform();
      pc::Vec3 p = t.position();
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
    for (int r = 0; r < kRays; ++r) {
      size_t i = static_cast<size_t>(r) % cars.size();
      pc::RaycastHit hit;
      hits += e.physics().raycast(carPos[i], r % 2 ? pc::Vec3{1, 0, 0} : pc::Vec3{-1, 0, 0}, hit, 10.f, carCol[i]);
    }
    auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(us.begin(), us.end());
  std::sort(stepUs.begin(), stepUs.end());
  std::printf("contacts and bodies alone: median %.1f us\n", stepUs[stepUs.size() / 2]);
  double median = us[us.size() / 2], p99 = us[us.size() * 99 / 100], worst = us.back();
  std::printf("physics step: %d colliders, %d moving triggers, %d rays of 10 units, %d steps\n",
              static_cast<int>(e.physics().colliderCount()), kCars, kRays, steps);
  std::printf("median %.1f us, p99 %.1f us, worst %.1f us, contacts %zu, ray hits per step %.0f\n", median, p99, worst,
              e.physics().contactCount(), static_cast<double>(hits) / steps);
  auto& st = e.physics().stats;
  std::printf("per ray: %.1f cells, %.1f items scanned, %.1f exact tests\n", double(st.cellsVisited) / st.rays,
              double(st.itemsScanned) / st.rays, double(st.narrowTests) / st.rays);
  std::printf("RESULT physics_step_us=%.1f\n", median);
  return 0;
}
