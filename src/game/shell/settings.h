#pragma once
// The game's settings: each declared once (name, default, one line of doc) in
// settings_catalog.cpp, read from the config file, overridden by flags. Game code reads them
// through the engine service: `game::settings(engine).get("storeLink")`.
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace game {

struct SettingDecl {
  const char* name;
  const char* defaultValue;
  const char* doc;
  bool secret = false;  // never printed or logged
};

// Every setting the game knows.
const std::vector<SettingDecl>& settingDeclarations();

class Settings {
 public:
  Settings();
  // The setting's value (its default unless set); an undeclared name gives "".
  std::string get(const std::string& name) const;
  int getInt(const std::string& name) const;
  double getDouble(const std::string& name) const;
  bool getBool(const std::string& name) const;
  bool isDeclared(const std::string& name) const;
  // Sets a declared setting; false for an unknown name.
  bool set(const std::string& name, const std::string& value);
  // Reads `key = value` lines (# comments, blank lines). Unknown keys and malformed lines are
  // reported in `problems` and skipped.
  void loadText(const std::string& text, std::vector<std::string>& problems);
  // The config file's text with every setting, its doc and its current value (secrets blank
  // unless set explicitly).
  std::string describe() const;
  bool isSet(const std::string& name) const { return values_.count(name) != 0; }

 private:
  std::map<std::string, const SettingDecl*> decls_;
  std::map<std::string, std::string> values_;
};

// Every declared setting as a Markdown table (name, default, doc), as the README shows it.
std::string settingsMarkdownTable();

// The engine's settings service, created with the defaults on first use.
Settings& settings(pc::Engine& engine);

}  // namespace game
