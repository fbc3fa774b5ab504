#include "game/automation/script_runner.h"

#include <cmath>
#include <cstdlib>
#include <variant>

#include "engine/ui.h"
#include "game/automation/json_text.h"
#include "game/shell/object_lookup.h"
#include "game/shell/value_probes.h"

namespace game {

ScriptRunner::ScriptRunner(pc::Engine& engine, Config config) : engine_(engine), cfg_(std::move(config)) {}

double ScriptRunner::now() const { return static_cast<double>(engine_.time().frameCount()) * cfg_.frameTime; }

void ScriptRunner::emit(const std::string& body) {
  char t[32];
  std::snprintf(t, sizeof t, "%.3f", now());
  cfg_.output(std::string("{\"t\":") + t + (body.empty() ? "" : ",") + body + "}");
}

void ScriptRunner::frame() { cfg_.step(); }

void ScriptRunner::advance(double seconds) {
  auto frames = static_cast<long>(std::llround(seconds / cfg_.frameTime));
  for (long i = 0; i < frames && !engine_.app().quitRequested; ++i) frame();
}

void ScriptRunner::pointer(bool down) {
  InputEvent ev;
  ev.frame = engine_.time().frameCount();
  ev.kind = InputEvent::Kind::Pointer;
  ev.down = down;
  ev.x = static_cast<float>(engine_.app().screenWidth) * 0.5f;
  ev.y = static_cast<float>(engine_.app().screenHeight) * 0.5f;
  std::string err;
  applyInputEvent(engine_, ev, err);
  if (cfg_.record) cfg_.record->events.push_back(ev);
}

std::optional<std::string> ScriptRunner::readValue(const std::string& key) {
  if (key == "scene") return std::to_string(engine_.activeSceneIndex());
  if (key == "frame") return std::to_string(engine_.time().frameCount());
  if (key == "time") return json::number(now());
  if (key.rfind("pref:", 0) == 0) {
    std::string k = key.substr(5);
    auto& all = engine_.profile().all();
    auto it = all.find(k);
    if (it == all.end()) return std::string("");
    if (auto* i = std::get_if<int>(&it->second)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&it->second)) return json::number(*f);
    return std::get<std::string>(it->second);
  }
  return valueProbes(engine_).read(engine_, key);
}

std::string ScriptRunner::stateJson() {
  std::string out = "{\"scene\":" + std::to_string(engine_.activeSceneIndex());
  for (auto& [k, p] : valueProbes(engine_).all()) out += "," + json::quote(k) + ":" + json::value(p(engine_));
  return out + "}";
}

bool ScriptRunner::expectEqual(const std::string& want, const std::string& saw) const {
  if (want == saw) return true;
  // Numbers compare by value ("3" matches "3.0"), to float precision.
  char *e1 = nullptr, *e2 = nullptr;
  double a = std::strtod(want.c_str(), &e1), b = std::strtod(saw.c_str(), &e2);
  if (want.empty() || saw.empty() || *e1 || *e2) return false;
  return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

int ScriptRunner::run(const ParsedScript& script) {
  int failed = 0;
  using K = ScriptAction::Kind;
  for (const ScriptAction& a : script.actions) {
    if (engine_.app().quitRequested) {
      emit("\"line\":" + std::to_string(a.line) + ",\"error\":\"the game quit\"");
      ++failed;
      break;
    }
    switch (a.kind) {
      case K::Wait: advance(a.seconds); break;
      case K::Press: pointer(true); break;
      case K::Release: pointer(false); break;
      case K::Hold:
        pointer(true);
        advance(a.seconds);
        pointer(false);
        break;
      case K::Click:
      case K::Type: {
        InputEvent ev;
        ev.frame = engine_.time().frameCount();
        ev.kind = a.kind == K::Click ? InputEvent::Kind::Click : InputEvent::Kind::Type;
        ev.name = a.name;
        ev.text = a.text;
        std::string err;
        if (applyInputEvent(engine_, ev, err)) {
          if (cfg_.record) cfg_.record->events.push_back(ev);
        } else {
          emit("\"line\":" + std::to_string(a.line) + ",\"refused\":" + json::quote(a.name) + ",\"error\":" +
               json::quote(err));
        }
        break;
      }
      case K::Print: {
        pc::GameObject* g = findObject(engine_, a.name, false);
        if (!g) {
          emit("\"object\":" + json::quote(a.name) + ",\"error\":\"no such object\"");
        } else if (auto* l = g->getComponent<pc::Label>()) {
          emit("\"label\":" + json::quote(a.name) + ",\"text\":" + json::quote(l->text));
        } else {
          emit("\"object\":" + json::quote(a.name) + ",\"active\":" + (g->activeInHierarchy() ? "true" : "false"));
        }
        break;
      }
      case K::Value: {
        auto v = readValue(a.name);
        if (!v)
          emit("\"value\":" + json::quote(a.name) + ",\"error\":\"unknown key\"");
        else
          emit("\"value\":" + json::quote(a.name) + ",\"is\":" + json::value(*v));
        break;
      }
      case K::Expect:
      case K::ExpectLabel: {
        std::optional<std::string> saw;
        if (a.kind == K::Expect) {
          saw = readValue(a.name);
        } else if (pc::GameObject* g = findObject(engine_, a.name, false)) {
          if (auto* l = g->getComponent<pc::Label>()) saw = l->text;
        }
        std::string what = a.kind == K::Expect ? a.name : "label " + a.name;
        if (saw && expectEqual(a.text, *saw)) {
          emit("\"expect\":" + json::quote(what) + ",\"ok\":true");
        } else {
          ++failed;
          emit("\"expect\":" + json::quote(what) + ",\"ok\":false,\"line\":" + std::to_string(a.line) +
               ",\"want\":" + json::quote(a.text) + ",\"saw\":" + (saw ? json::quote(*saw) : std::string("null")));
        }
        break;
      }
    }
  }
  if (cfg_.record) cfg_.record->endFrame = engine_.time().frameCount();
  return failed;
}

bool ScriptRunner::play(const Replay& replay, std::string& error) {
  size_t next = 0;
  while (engine_.time().frameCount() < replay.endFrame) {
    uint64_t f = engine_.time().frameCount();
    while (next < replay.events.size() && replay.events[next].frame <= f) {
      std::string err;
      if (!applyInputEvent(engine_, replay.events[next], err)) {
        error = "frame " + std::to_string(f) + ": " + err;
        return false;
      }
      ++next;
    }
    frame();
    if (engine_.app().quitRequested) break;
  }
  return true;
}

}  // namespace game
