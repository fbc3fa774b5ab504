#pragma once
// The per-user profile folder, as an engine service the app sets; an empty path (or no
// service) means nothing of the services is kept on disk.
#include <string>

namespace game {

struct ProfileFolder {
  std::string path;
};

}  // namespace game
