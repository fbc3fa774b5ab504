#pragma once
// Per-user folders (the XDG ones on Linux), made on demand.
#include <string>

namespace app {

// ~/.local/share/plumecross (or $XDG_DATA_HOME/plumecross).
std::string userDataDir();
// ~/.config/plumecross/plumecross.conf (or under $XDG_CONFIG_HOME).
std::string userConfigFile();
// Creates the folder and its parents; false with `error` on failure.
bool makeDirs(const std::string& dir, std::string& error);
bool readFile(const std::string& path, std::string& out);
bool writeFileAtomic(const std::string& path, const std::string& text, std::string& error);

}  // namespace app
