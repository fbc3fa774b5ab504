#pragma once
// The browser build's stand-in for libepoxy: WebGL2 is GL ES 3.0, whose functions emscripten
// links directly.
#include <GLES3/gl3.h>
