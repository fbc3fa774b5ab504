// render_shot: renders the offline race and saves a PNG, for looking at the game and for the
// README's pictures. Usage: render_shot OUT.png [width height frames hold_from hold_to character]
// The space bar is held from frame hold_from to hold_to (the chicken walks meanwhile).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/sdl/xvfb.h"
#include "race_driver.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: render_shot OUT.png [width height frames hold_from hold_to character]\n");
    return 2;
  }
  auto arg = [&](int i, int def) { return argc > i ? std::atoi(argv[i]) : def; };
  int w = arg(2, 1280), h = arg(3, 720), frames = arg(4, 240), holdFrom = arg(5, -1), holdTo = arg(6, -1), character = arg(7, 0);
  pc::sdl::VirtualDisplay display;
  if (!display.ok()) {
    std::fprintf(stderr, "render_shot: %s\n", display.error().c_str());
    return 1;
  }
  pc::Engine engine;
  rendertest::buildRace(engine, {98, 11, 0, character});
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
  while (true) {
    if (frame == holdFrom) space(true);
    if (frame == holdTo) space(false);
    if (!platform->frame(engine)) break;
    ++frame;
  }
  platform->close(engine);
  std::printf("saved %s after %d frames\n", argv[1], frame + 1);
  return 0;
}
