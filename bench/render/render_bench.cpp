// render_bench: the offline race with the whole field (98 chickens) and 30 roads of traffic,
// drawn for a few hundred frames at 1280x720 under Xvfb (started when DISPLAY is unset).
// Prints the median and worst frame time; ends with RESULT lines.
// Usage: render_bench [frames] [width] [height]
// PC_BENCH_SHOT=FILE.png instead saves the last frame, stepped at a fixed 1/60 s from the same
// start, so that builds can be compared picture against picture.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/sdl/xvfb.h"
#include "engine/art_library.h"
#include "race_driver.h"
#include "render/scene_walk.h"

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 400;
  int w = argc > 2 ? std::atoi(argv[2]) : 1280, h = argc > 3 ? std::atoi(argv[3]) : 720;
  pc::sdl::VirtualDisplay display;
  if (!display.ok()) {
    std::fprintf(stderr, "render_bench: %s\n", display.error().c_str());
    return 1;
  }
  pc::Engine engine;
  render::test::buildRace(engine, {98, 3, 29, 0});
  // Let the traffic fill the roads before measuring: 25 s of game time without drawing. A tap
  // every 5 s keeps the idle countdown from ending the race (a tap walks back to the start point).
  auto tap = [&](int frame) { engine.input().setPointer(frame % 300 == 299, {640, 360}); };
  std::vector<double> simMs;
  for (int i = 0; i < 25 * 60; ++i) {
    tap(i);
    auto a = std::chrono::steady_clock::now();
    engine.frame(1.f / 60.f);
    if (i >= 20 * 60)
      simMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(simMs.begin(), simMs.end());
  auto platform = pc::makeSdlPlatform();
  pc::PlatformOptions o;
  o.width = w;
  o.height = h;
  o.vsync = false;
  if (const char* shot = std::getenv("PC_BENCH_SHOT"); shot && *shot) {
    o.screenshotPath = shot;
    o.screenshotFrames = frames + 30;
  }
  std::string error;
  if (!platform->open(engine, o, error)) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    return 1;
  }
  size_t cars = 0, chickens = 0;
  for (auto* mr : engine.findObjectsOfType<pc::MeshRenderer>()) {
    cars += mr->mesh.rfind("car_", 0) == 0;
    chickens += mr->mesh.rfind("chicken_", 0) == 0;
  }
  // The draw alone, inside the frame, is timed too: the rest is the game's own simulation.
  // CPU time of the whole process (every llvmpipe thread included) over the measured frames:
  // on a shared machine it moves less than the wall clock with what else runs on the cores.
  auto cpuMs = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
  };
  double cpuStart = 0;
  std::vector<double> ms, drawMs;
  auto draw = engine.renderHook;
  double lastDraw = 0;
  engine.renderHook = [&] {
    auto a = std::chrono::steady_clock::now();
    draw();
    lastDraw = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
  };
  for (int i = 0; i < frames + 30; ++i) {
    tap(i);
    if (i == 30) cpuStart = cpuMs();
    auto t0 = std::chrono::steady_clock::now();
    if (!platform->frame(engine)) break;
    auto t1 = std::chrono::steady_clock::now();
    if (i >= 30) {  // after warm-up
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      drawMs.push_back(lastDraw);
    }
  }
  const double cpuPerFrame = ms.empty() ? 0 : (cpuMs() - cpuStart) / static_cast<double>(ms.size());
  platform->close(engine);
  if (ms.empty()) return 1;
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  double median = sorted[sorted.size() / 2], worst = sorted.back(), p99 = sorted[sorted.size() * 99 / 100];
  std::sort(drawMs.begin(), drawMs.end());
  // How much of the drawing is reading the scene tree (CPU only).
  render::SceneFrame sceneFrame;
  std::vector<double> walkMs;
  for (int i = 0; i < 50; ++i) {
    auto a = std::chrono::steady_clock::now();
    render::collectScene(engine, engine.service<pc::ArtLibrary>(), static_cast<float>(w) / static_cast<float>(h),
                         sceneFrame);
    walkMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(walkMs.begin(), walkMs.end());
  double drawMedian = drawMs[drawMs.size() / 2];
  std::printf("render_bench: %dx%d, %zu frames, %zu chickens and %zu cars in the scene\n", w, h, ms.size(), chickens,
              cars);
  std::printf("frame time: median %.2f ms, p99 %.2f ms, worst %.2f ms (drawing: median %.2f ms)\n", median, p99, worst,
              drawMedian);
  std::printf("reading the scene tree: median %.2f ms for %zu objects, %zu mesh instances\n", walkMs[walkMs.size() / 2],
              engine.objectCount(), sceneFrame.meshes.size());
  std::printf("the game's own frame without drawing (last 5 s of the warm-up): median %.2f ms\n",
              simMs[simMs.size() / 2]);
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("CPU time per frame, all threads of this process: %.2f ms (LP_NUM_THREADS %s)\n", cpuPerFrame,
              threads ? threads : "unset: llvmpipe starts one per core it may run on");
  std::printf("RESULT render_frame_ms_median=%.3f\n", median);
  std::printf("RESULT render_cpu_ms_per_frame=%.3f\n", cpuPerFrame);
  std::printf("RESULT render_frame_ms_worst=%.3f\n", worst);
  std::printf("RESULT render_draw_ms_median=%.3f\n", drawMedian);
  std::printf("RESULT render_fps=%.1f\n", 1000.0 / median);
  return 0;
}
