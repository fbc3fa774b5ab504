// render_shot: renders the offline race and saves a PNG, for looking at the game and for the
// README's pictures. Usage: render_shot OUT.png [width height frames hold_from hold_to character]
// The space bar is held from frame hold_from to hold_to (the chicken walks meanwhile).
#include <SDL.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/components.h"
#include "engine/engine.h"
#include "game/art/mesh_names.h"
#include "platform/platform.h"
#include "platform/sdl/xvfb.h"
#include "race_driver.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: render_shot OUT.png [width height frames hold_from hold_to character]\n");
    return 2;
  }
  auto arg = [&](int i, int def) { return argc > i ? std::atoi(argv[i]) : def; };
  int w = arg(2, 1280), h = arg(3, 720), frames = arg(4, 240), holdFrom = arg(5, -1), holdTo = arg(6, -1),
      character = arg(7, 0);
  pc::sdl::VirtualDisplay display;
  if (!display.ok()) {
    std::fprintf(stderr, "render_shot: %s\n", display.error().c_str());
    return 1;
  }
  pc::Engine engine;
  // PC_SHOT_ROADS=N lays N more roads at once (29 is the benchmark's scene).
  const char* roads = std::getenv("PC_SHOT_ROADS");
  render::test::buildRace(engine, {98, 11, roads ? std::max(0, std::atoi(roads)) : 0, character});
  // PC_SHOT_EFFECTS=1 puts every particle effect in front of the start point, to look at them.
  if (const char* fx = std::getenv("PC_SHOT_EFFECTS"); fx && *fx == '1') {
    const char* effects[] = {art::fx::kSpeedBurst, art::fx::kBlast, art::fx::kShieldBubble, art::fx::kPickupSparkle};
    for (int i = 0; i < 4; ++i) {
      auto* obj = engine.createObject(std::string("fx_") + effects[i]);
      obj->transform().setPosition({-4.5f + 3.f * static_cast<float>(i), 0.f, -9.f});
      auto* ps = obj->addComponent<pc::ParticleSystem>();
      ps->effect = effects[i];
      ps->loop = true;
      ps->duration = 1000.f;
    }
  }
  auto platform = pc::makeSdlPlatform();
  pc::PlatformOptions o;
  o.width = w;
  o.height = h;
  o.screenshotPath = argv[1];
  o.screenshotFrames = frames;
  std::string error;
  if (!platform->open(engine, o, error)) {
    std::fprintf(stderr, "render_shot: %s\n", error.c_str());
    return 1;
  }
  // The space bar, pressed and released through SDL's own queue, as a player would.
  auto space = [](bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_SPACE;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    SDL_PushEvent(&e);
  };
  int frame = 0;
  int replayFx = std::getenv("PC_SHOT_EFFECTS") ? std::max(0, frames - 12) : -1;  // bursts caught mid-flight
  while (true) {
    if (frame == replayFx)
      for (auto* ps : engine.findObjectsOfType<pc::ParticleSystem>())
        if (ps->gameObject()->name().rfind("fx_", 0) == 0) ps->play();
    if (frame == holdFrom) space(true);
    if (frame == holdTo) space(false);
    if (!platform->frame(engine)) break;
    ++frame;
  }
  platform->close(engine);
  std::printf("saved %s after %d frames\n", argv[1], frame + 1);
  return 0;
}
