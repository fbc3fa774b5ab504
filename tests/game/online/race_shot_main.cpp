// mp_race_shot: renders the online race scene (a lone online player against bots, no network)
// and saves a PNG, for looking at the scene. Usage:
//   mp_race_shot OUT.png [width height frames hold_from hold_to bots]
// The space bar is held from frame hold_from to hold_to. Frame 380 is just after the countdown;
// an idle chicken shows its death panel near frame 1500 and the results near frame 1900.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "game/art/art_library.h"
#include "game/scenes/menu_services.h"
#include "game/scenes/scenes.h"
#include "game/scenes/shell_objects.h"
#include "game/shell/game_manager.h"
#include "platform/platform.h"
#include "platform/sdl/xvfb.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mp_race_shot OUT.png [width height frames hold_from hold_to bots]\n");
    return 2;
  }
  auto arg = [&](int i, int def) { return argc > i ? std::atoi(argv[i]) : def; };
  int w = arg(2, 1280), h = arg(3, 720), frames = arg(4, 420), holdFrom = arg(5, -1), holdTo = arg(6, -1),
      bots = arg(7, 94);
  pc::sdl::VirtualDisplay display;
  if (!display.ok()) {
    std::fprintf(stderr, "mp_race_shot: %s\n", display.error().c_str());
    return 1;
  }
  pc::Engine engine;
  art::installArt(engine, false);
  engine.random().setSeed(11);
  game::registerScenes(engine);
  engine.suspendAwake();
  game::buildGameWideObjects(engine);
  game::buildGameWideServices(engine);
  engine.resumeAwake();
  auto* g = game::GameManager::instance;
  g->isMultiplayerGame = true;
  g->isOnlineMode = bots > 2;
  g->botsOnlineModeCount = bots;
  g->botsInMultiplayer = bots;
  g->nameSeedOnlineMode = 5;
  engine.loadSceneNow(game::kMultiplayerRaceScene);
  auto platform = pc::makeSdlPlatform();
  pc::PlatformOptions o;
  o.width = w;
  o.height = h;
  o.screenshotPath = argv[1];
  o.screenshotFrames = frames;
  std::string error;
  if (!platform->open(engine, o, error)) {
    std::fprintf(stderr, "mp_race_shot: %s\n", error.c_str());
    return 1;
  }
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
