// Linked when the build has no SDL platform: the app then runs headless only.
#include "platform/platform.h"

namespace pc {
std::unique_ptr<Platform> makeSdlPlatform() { return nullptr; }
}  // namespace pc
