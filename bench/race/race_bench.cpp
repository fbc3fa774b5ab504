// A full offline race, headless: 97 AI chickens, the player holding the screen across 40
// roads, every road spawning cars until the race ends. Prints game seconds simulated per wall
// second, the mean and worst cost of a physics step (the fixed-step work: the cars' look-ahead
// rays and the physics world step), and the cost of one ranking poll over 98 entries.
//
// The player's chicken keeps a shield up the whole way (re-armed after each car it destroys),
// so the run always reaches its 40th road; every other part of the race runs as in play.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/engine.h"
#include "race/car_ai.h"
#include "race/game_play.h"
#include "race/player.h"
#include "race/roads_manager.h"
#include "scenes/menu_services.h"
#include "scenes/scenes.h"
#include "scenes/shell_objects.h"
#include "shell/game_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

// Brackets each fixed step: its fixedUpdate runs first of all behaviours, its routine resumes
// first after the physics world has stepped.
class StepTimer final : public pc::Behaviour {
 public:
  std::vector<double> costs;
  void start() override { startCoroutine("afterStep", afterStep()); }
  void fixedUpdate() override { begin_ = Clock::now(); }
  pc::Routine afterStep() {
    for (;;) {
      co_await pc::waitForFixedUpdate();
      costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin_).count());
    }
  }

 private:
  Clock::time_point begin_;
};

}  // namespace

int main(int argc, char** argv) {
  int roadsToCross = 40;
  if (argc > 1) roadsToCross = std::max(1, std::atoi(argv[1]));
  pc::Engine engine;
  engine.random().setSeed(20261223);
  auto* timerObj = engine.createObject("StepTimer");
  timerObj->dontDestroyOnLoad();
  auto* timer = timerObj->addComponent<StepTimer>();
  game::registerScenes(engine);
  engine.suspendAwake();
  game::buildGameWideObjects(engine);
  game::buildGameWideServices(engine);
  engine.resumeAwake();
  game::GameManager::instance->totalPlayers = 98;
  engine.loadSceneNow(1);

  const float dt = 1.0f / 60.0f;
  auto& gp = *game::GamePlay::instance;
  size_t maxCars = 0;
  uint64_t frames = 0;
  bool released = false;
  auto t0 = Clock::now();
  double endAt = -1;
  for (;;) {
    auto* p = gp.selectedPlayer();
    if (!gp.issGameOver) gp.isUsingShieldPowerup = true;
    bool hold = gp.roadCrossed < roadsToCross;
    if (!hold && !released) released = true;
    engine.input().setPointer(hold && !gp.issGameOver, {540, 1400});
    engine.frame(dt);
    ++frames;
    if (frames % 60 == 0) maxCars = std::max(maxCars, engine.findObjectsOfType<game::CarAI>().size());
    // Once the results are up no road spawns any more; let the last cars finish their way.
    if (gp.isGameEndCompletely && endAt < 0) endAt = engine.time().time() + 5.0;
    if (endAt >= 0 && engine.time().time() >= endAt) break;
    if (engine.time().time() > 600) {
      std::fprintf(stderr, "race did not end\n");
      return 1;
    }
    (void)p;
  }
  double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  double game = engine.time().time();

  std::vector<double> costs = timer->costs;
  double sum = 0, worst = 0;
  for (double c : costs) {
    sum += c;
    worst = std::max(worst, c);
  }
  std::sort(costs.begin(), costs.end());
  double mean = costs.empty() ? 0 : sum / static_cast<double>(costs.size());
  double p99 = costs.empty() ? 0 : costs[costs.size() * 99 / 100];

  // One ranking poll over the field with the player's record added (98 entries).
  const int polls = 200000;
  auto r0 = Clock::now();
  for (int i = 0; i < polls; ++i) gp.showPlayerPosition();
  double pollUs = std::chrono::duration<double, std::micro>(Clock::now() - r0).count() / polls;

  std::printf("race: %d roads crossed, %d laid, %zu entries ranked, place %d\n", gp.roadCrossed,
              game::RoadsManager::instance->roadsLaid(), gp.charactersList.size(), gp.place());
  std::printf("simulated %.1f game s in %.3f wall s (%llu frames of %.4f s, %zu physics steps)\n", game, wall,
              static_cast<unsigned long long>(frames), dt, costs.size());
  std::printf("cars alive at most (sampled each second): %zu\n", maxCars);
  std::printf("physics step: mean %.2f us, p99 %.2f us, worst %.2f us\n", mean, p99, worst);
  std::printf("ranking poll: %.3f us\n", pollUs);
  std::printf("RESULT race_speedup=%.1f\n", game / wall);
  std::printf("RESULT physics_step_mean_us=%.2f\n", mean);
  std::printf("RESULT physics_step_worst_us=%.2f\n", worst);
  std::printf("RESULT ranking_us=%.3f\n", pollUs);
  return 0;
}
