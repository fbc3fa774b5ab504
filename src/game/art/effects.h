#pragma once
// The particle effects' looks, by the names in mesh_names.h (art::fx): the art library hands
// them to the renderer (pc::ArtLibrary::effect).
#include <string>

#include "engine/art_library.h"

namespace art {

// Every name has a look: the listed effects their own, any other name a soft white puff.
void effectLook(const std::string& name, pc::EffectLook& out);

}  // namespace art
