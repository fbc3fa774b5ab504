#pragma once
// Command-line flags of the plumecross executable, each declared once in options.cpp (flag,
// type, default, range, doc); the parser and the usage text come from those declarations.
#include <string>
#include <vector>

#include "base/settings.h"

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
  int frames = 60;
  double seconds = 0;
  int width = 1280, height = 720;
  bool fullscreen = false;
  std::string configFile;
  std::vector<std::pair<std::string, std::string>> sets;
  std::string logLevel;
  bool printConfig = false;
  bool printSettingsTable = false;
  bool printFlagsTable = false;
  bool help = false;
};

// The executable's flags.
const pc::SettingCatalog& flagCatalog();

// Parses argv; false with `error` set on a bad flag.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
// The usage text: one line per declared flag.
std::string usageText();

}  // namespace app
