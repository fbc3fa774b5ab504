#include "game/shell/settings.h"

#include <cstdlib>
#include <sstream>

#include "base/strings.h"

namespace game {

using pc::trim;

Settings::Settings() {
  for (const auto& d : settingDeclarations()) decls_[d.name] = &d;
}

bool Settings::isDeclared(const std::string& name) const { return decls_.count(name) != 0; }

std::string Settings::get(const std::string& name) const {
  if (auto it = values_.find(name); it != values_.end()) return it->second;
  if (auto it = decls_.find(name); it != decls_.end()) return it->second->defaultValue;
  return "";
}

int Settings::getInt(const std::string& name) const { return std::atoi(get(name).c_str()); }
double Settings::getDouble(const std::string& name) const { return std::atof(get(name).c_str()); }
bool Settings::getBool(const std::string& name) const {
  std::string v = get(name);
  return v == "1" || v == "true" || v == "yes" || v == "on";
}

bool Settings::set(const std::string& name, const std::string& value) {
  if (!isDeclared(name)) return false;
  values_[name] = value;
  return true;
}

void Settings::loadText(const std::string& text, std::vector<std::string>& problems) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    auto eq = t.find('=');
    if (eq == std::string::npos) {
      problems.push_back("line " + std::to_string(n) + ": expected 'name = value'");
      continue;
    }
    std::string k = trim(t.substr(0, eq)), v = trim(t.substr(eq + 1));
    if (!set(k, v)) problems.push_back("line " + std::to_string(n) + ": unknown setting '" + k + "'");
  }
}

std::string Settings::describe() const {
  std::ostringstream out;
  for (const auto& d : settingDeclarations()) {
    out << "# " << d.doc << "\n";
    std::string v = d.secret ? (isSet(d.name) ? "<set>" : "") : get(d.name);
    out << d.name << " = " << v << "\n\n";
  }
  return out.str();
}

std::string settingsMarkdownTable() {
  std::string out = "| setting | default | meaning |\n|---|---|---|\n";
  for (const auto& d : settingDeclarations()) {
    std::string def = *d.defaultValue ? std::string("`") + d.defaultValue + "`" : std::string("(empty)");
    out += std::string("| `") + d.name + "` | " + def + " | " + d.doc + " |\n";
  }
  return out;
}

Settings& settings(pc::Engine& engine) {
  if (auto* s = engine.service<Settings>()) return *s;
  engine.setService(std::make_shared<Settings>());
  return *engine.service<Settings>();
}

}  // namespace game
