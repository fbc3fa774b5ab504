#pragma once
// The interface sprites: icons the HUD and pop-ups show, panels, the crack overlay.
#include <string>

#include "engine/art_library.h"

namespace art {

// Builds the sprite of that name; false for an unknown one.
bool buildSprite(const std::string& name, pc::ImageData& out);

}  // namespace art
