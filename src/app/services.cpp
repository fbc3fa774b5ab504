#include "app/services.h"

namespace app {

void setProfileFolder(pc::Engine& engine, const std::string& dir) { (void)engine; (void)dir; }

void installServices(pc::Engine& engine, bool headless) { (void)engine; (void)headless; }

void shutdownServices(pc::Engine& engine) { (void)engine; }

}  // namespace app
