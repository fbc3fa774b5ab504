#pragma once
// Command-line flags of the plumecross executable.
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  int scene = 0;
  bool seedGiven = false;
  unsigned seed = 0;
  int players = 0;
  std::string profileDir;
  std::string script;
  std::string record;
  std::string replay;
  std::string screenshot;
  int frames = 0;
  double seconds = 0;
  int width = 1280, height = 720;
  bool fullscreen = false;
  std::string configFile;
  std::vector<std::pair<std::string, std::string>> sets;
  std::string logLevel;
  bool printConfig = false;
  bool printSettingsTable = false;
  bool help = false;
};

// Parses argv; false with `error` set on a bad flag.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
const char* usageText();

}  // namespace app
