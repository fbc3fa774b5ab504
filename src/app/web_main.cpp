// plumecross in the browser: settings from the page's address, the profile in the browser's
// storage, the backend and the room service of the origin that served the page, the web
// platform, and one frame per animation frame of the browser (emscripten_set_main_loop).
//
// The page hook: Module._pc_web_script(text) queues script actions of the game's own automation
// (click, type, print, value, expect, press, release, hold, wait); they run between frames and
// their JSON lines are appended to Module.pcScriptLines.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "app/services.h"
#include "game/shell/object_lookup.h"
#include "game/automation/script_runner.h"
#include "engine/engine.h"
#include "platform/web/web_platform.h"
#include "platform/web/web_profile_store.h"
#include "engine/ui_layout.h"
#include "game/scenes/bootstrap.h"
#include "game/shell/settings.h"

namespace {

// clang-format off
EM_JS(int, js_query_length, (), {
  var q = window.location.search; Module.pcQuery = q.charAt(0) === '?' ? q.substring(1) : q;
  return lengthBytesUTF8(Module.pcQuery);
});
EM_JS(void, js_query_copy, (char* out, int size), { stringToUTF8(Module.pcQuery || "", out, size); });
EM_JS(int, js_origin_length, (), { return lengthBytesUTF8(window.location.origin); });
EM_JS(void, js_origin_copy, (char* out, int size), { stringToUTF8(window.location.origin, out, size); });
EM_JS(int, js_hostname_length, (), { return lengthBytesUTF8(window.location.hostname); });
EM_JS(void, js_hostname_copy, (char* out, int size), { stringToUTF8(window.location.hostname, out, size); });
EM_JS(void, js_script_line, (const char* line), {
  (Module.pcScriptLines = Module.pcScriptLines || []).push(UTF8ToString(line));
});
EM_JS(void, js_log_line, (const char* line), { console.log(UTF8ToString(line)); });
// clang-format on

template <class Len, class Copy>
std::string jsString(Len len, Copy copy) {
  int n = len();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  copy(s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string urlDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct WebApp {
  pc::Engine engine;
  app::Services services;
  std::unique_ptr<pc::Platform> platform;
  std::unique_ptr<game::ScriptRunner> runner;
  std::deque<game::ScriptAction> pending;
  double waitUntil = -1;  // unscaled engine time a running `wait` or `until` ends at
  int scene = 0;
  int players = 0;
};

WebApp* theApp = nullptr;

// Page address parameters: any setting by name (roomsHost=…, adFillRate=0), and scene, players
// and seed for tests.
void applyQuery(WebApp& a, unsigned& seed, bool& seedGiven) {
  std::string query = jsString(js_query_length, js_query_copy);
  game::Settings& s = game::settings(a.engine);
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    std::string pair = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    pos = amp == std::string::npos ? query.size() + 1 : amp + 1;
    size_t eq = pair.find('=');
    if (eq == std::string::npos) continue;
    std::string k = urlDecode(pair.substr(0, eq)), v = urlDecode(pair.substr(eq + 1));
    if (k == "scene")
      a.scene = std::atoi(v.c_str());
    else if (k == "players")
      a.players = std::atoi(v.c_str());
    else if (k == "seed")
      seed = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10)), seedGiven = true;
    else if (auto r = s.setText(k, v); !r.ok())
      a.engine.log().warn("Config", "page address: " + r.error().message);
  }
}

// The services of the host that served the page, unless the address names others.
void defaultEndpoints(pc::Engine& engine) {
  game::Settings& s = game::settings(engine);
  using namespace game::setting;
  if (s.get(backendUrl).empty()) (void)s.set(backendUrl, jsString(js_origin_length, js_origin_copy));
  if (s.get(roomsHost).empty()) (void)s.set(roomsHost, jsString(js_hostname_length, js_hostname_copy));
  // A page has no UDP: it reaches the room service's WebSocket port.
  (void)s.set(roomsPort, s.get(roomsWebSocketPort));
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + "\"";
}

bool sameValue(const std::string& want, const std::string& saw) {
  if (want == saw) return true;
  char *e1 = nullptr, *e2 = nullptr;
  double x = std::strtod(want.c_str(), &e1), y = std::strtod(saw.c_str(), &e2);
  return !want.empty() && !saw.empty() && !*e1 && !*e2 && std::fabs(x - y) <= 1e-4 * std::max(1.0, std::fabs(x));
}

// Waits (`wait`) and conditions (`until`) span frames the browser draws, so they are checked
// once a frame here instead of inside the script runner, which would hold the page.
void runPending(WebApp& a) {
  using K = game::ScriptAction::Kind;
  double now = a.engine.time().unscaledTime();
  while (!a.pending.empty()) {
    game::ScriptAction act = a.pending.front();
    if (act.kind == K::Wait) {
      if (a.waitUntil < 0) a.waitUntil = now + act.seconds;
      if (now < a.waitUntil) return;
      a.waitUntil = -1;
      a.pending.pop_front();
      continue;
    }
    if (act.kind == K::Until) {
      if (a.waitUntil < 0) a.waitUntil = now + act.seconds;
      auto saw = a.runner->readValue(act.name);
      bool match = saw && sameValue(act.text, *saw);
      std::string what = quoted(act.name + (act.negate ? " != " : " = ") + act.text);
      if (match != act.negate) {
        js_script_line(("{\"until\":" + what + ",\"ok\":true}").c_str());
      } else if (now >= a.waitUntil) {
        js_script_line(("{\"until\":" + what + ",\"ok\":false,\"line\":" + std::to_string(act.line) +
                        ",\"saw\":" + (saw ? quoted(*saw) : std::string("null")) + "}")
                           .c_str());
        a.pending.clear();  // the rest of the script waited on this
        a.waitUntil = -1;
        return;
      } else {
        return;
      }
      a.waitUntil = -1;
      a.pending.pop_front();
      continue;
    }
    a.pending.pop_front();
    game::ParsedScript one;
    one.actions.push_back(act);
    a.runner->run(one);
  }
}

void tick(void* arg) {
  auto* a = static_cast<WebApp*>(arg);
  runPending(*a);
  a->platform->frame(a->engine);
}

}  // namespace

extern "C" {

// Queues script actions; returns the number of lines that did not parse (each also reported).
EMSCRIPTEN_KEEPALIVE int pc_web_script(const char* text) {
  if (!theApp) return -1;
  game::ParsedScript script = game::parseScript(text ? text : "");
  for (auto& e : script.errors) js_script_line(("{\"error\":\"" + e + "\"}").c_str());
  using K = game::ScriptAction::Kind;
  for (auto& act : script.actions) {
    if (act.kind == K::Hold) {
      game::ScriptAction press = act, wait = act, release = act;
      press.kind = K::Press;
      wait.kind = K::Wait;
      release.kind = K::Release;
      theApp->pending.push_back(press);
      theApp->pending.push_back(wait);
      theApp->pending.push_back(release);
    } else {
      theApp->pending.push_back(act);
    }
  }
  return static_cast<int>(script.errors.size());
}

// 1 when every queued action has run.
EMSCRIPTEN_KEEPALIVE int pc_web_script_idle() { return theApp && theApp->pending.empty() ? 1 : 0; }

// The box of the named interface object in CSS pixels from the page's top-left corner, as
// "x0 y0 x1 y1" (empty when it is not on a shown canvas): tests tap it with real touches.
EMSCRIPTEN_KEEPALIVE const char* pc_web_object_box(const char* name) {
  static std::string out;
  out.clear();
  if (!theApp || !name) return out.c_str();
  pc::Engine& e = theApp->engine;
  pc::GameObject* target = game::findObject(e, name, true);
  if (!target) return out.c_str();
  int w = e.app().screenWidth, h = e.app().screenHeight;
  double dpr = emscripten_get_device_pixel_ratio();
  for (auto& [obj, canvas] : pc::topCanvases(e)) {
    if (canvas->mode != pc::Canvas::Mode::Screen) continue;
    float scale = pc::canvasScale(*canvas, w, h);
    pc::walkCanvas(*obj, pc::canvasBox(*obj, *canvas, w, h), [&](pc::GameObject& g, const pc::UiBox& b) {
      if (&g != target) return true;
      char buf[160];
      std::snprintf(buf, sizeof buf, "%.1f %.1f %.1f %.1f", b.x0 * scale / dpr, (h - b.y1 * scale) / dpr,
                    b.x1 * scale / dpr, (h - b.y0 * scale) / dpr);
      out = buf;
      return false;
    });
    if (!out.empty()) break;
  }
  return out.c_str();
}

}  // extern "C"

int main() {
  auto* a = new WebApp();  // lives as long as the page
  theApp = a;
  pc::Engine& engine = a->engine;
  engine.log().setLevel(pc::LogLevel::Info);
  unsigned seed = 0;
  bool seedGiven = false;
  applyQuery(*a, seed, seedGiven);
  defaultEndpoints(engine);
  engine.setProfile(pc::web::openBrowserProfileStore());
  if (!seedGiven) seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  engine.random().setSeed(seed);

  pc::PlatformOptions po;
  a->platform = pc::makeWebPlatform();
  std::string error;
  if (!a->platform->open(engine, po, error)) {
    js_log_line(("plumecross: " + error).c_str());
    return 1;
  }
  a->services.install(engine, false);
  game::startGame(engine, a->scene, a->players);

  game::ScriptRunner::Config rc;
  rc.step = [a] { a->platform->frame(a->engine); };
  rc.output = [](const std::string& line) { js_script_line(line.c_str()); };
  a->runner = std::make_unique<game::ScriptRunner>(engine, rc);

  emscripten_set_main_loop_arg(tick, a, 0, 1);
  return 0;
}
