#pragma once
// The browser platform: SDL2 (built for emscripten) on a WebGL2 canvas that fills the page,
// mouse / touch / keyboard, SDL audio on Web Audio, the page's clipboard, links in a new tab,
// and a hidden HTML input that brings up a phone's keyboard for the game's input fields.
#include <memory>

#include "platform/platform.h"

namespace pc {

// The canvas is the page's element "#canvas"; frame() is called by the browser's main loop.
std::unique_ptr<Platform> makeWebPlatform();

}  // namespace pc
