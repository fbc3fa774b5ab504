/*
 * Carries out a parsed script's actions in order against a live engine and reports each outcome as
 * a line of JSON. Time is counted in frames: waits become frame counts, and frame() steps the game
 * and then lets the pacer hold it back. Inputs go through applyInputEvent and can be copied,
 * stamped with their frame, into cfg_.record, which play() later feeds back at the same frame
 * numbers. readValue() is the common source for printed values, expectations, until, sharing and
 * the {KEY} places in texts.
 */
#include "game/automation/script_runner.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <variant>

#include "engine/ui.h"
#include "engine/ui_router.h"
#include "game/automation/json_text.h"
#include "game/shell/object_lookup.h"
#include "game/shell/value_probes.h"

namespace game {

ScriptRunner::ScriptRunner(pc::Engine& engine, Config config) : engine_(engine), cfg_(std::move(config)) {}

// Script time is frames times the nominal frame time, not measured time: frame 90 at 1/60 s gives
// about 1.5 however long the frames really took.
double ScriptRunner::now() const { return static_cast<double>(engine_.time().frameCount()) * cfg_.frameTime; }

// body is a list of JSON members without the outer braces. At 1.5 s the body "ok":true gives
// {"t":1.500,"ok":true}, and an empty body gives {"t":1.500} with no stray comma.
void ScriptRunner::emit(const std::string& body) {
  char t[32];
  std::snprintf(t, sizeof t, "%.3f", now());
  cfg_.output(std::string("{\"t\":") + t + (body.empty() ? "" : ",") + body + "}");
}

// Waits, holds, until and replays all step the game here, so the pacer sees each frame they run.
void ScriptRunner::frame() {
  cfg_.step();
  pacer_.afterFrame();
}

namespace {
// The folder the clients of one match share values through (set by the match runner).
std::string shareDir() {
  const char* d = std::getenv("PLUMECROSS_SHARE_DIR");
  return d ? d : "";
}
// A key as a file name: anything but letters, digits, '.', '-' and '_' becomes '_'.
std::string shareFile(const std::string& key) {
  // For example pref:coins is stored as pref_coins. The writer and the reader must both build the
  // name here, or they would look at different files.
  std::string f = key;
  for (char& ch : f)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-' && ch != '_') ch = '_';
  return shareDir() + "/" + f;
}
}  // namespace

// Publishes this client's current value of the key under the key's own name; another client reads
// it as shared:KEY. A preference that is not set reads as empty text, not as unknown, so it is
// shared as an empty value.
bool ScriptRunner::share(const std::string& key, std::string& error) {
  if (shareDir().empty()) {
    error = "no match folder to share through (PLUMECROSS_SHARE_DIR)";
    return false;
  }
  auto v = readValue(key);
  if (!v) {
    error = "unknown key";
    return false;
  }
  // Written beside and renamed over, so a reader never sees half a value.
  const std::string path = shareFile(key), tmp = path + ".tmp";
  {
    // The stream lives only in this block, so it is closed before the rename gives the file its
    // final name.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << *v;
    if (!out) {
      error = "cannot write " + tmp;
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Goes through the text once from left to right, so braces inside an inserted value are not
// expanded again. At frame 12, "at {frame}!" becomes "at 12!". An unknown key stays as written,
// braces included, and a '{' with no '}' after it ends the search.
std::string ScriptRunner::substitute(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // With no '{' left, close takes the same npos as open, so the one test below covers both a
    // missing '{' and a missing '}'.
    size_t open = text.find('{', i), close = open == std::string::npos ? open : text.find('}', open);
    if (close == std::string::npos) break;
    out += text.substr(i, open - i);
    auto v = readValue(text.substr(open + 1, close - open - 1));
    out += v ? *v : text.substr(open, close - open + 1);
    i = close + 1;
  }
  // When a placeholder ends the text, i equals text.size() and substr gives an empty string.
  return out + text.substr(std::min(i, text.size()));
}

// The value is read before any frame is run, so a condition that already holds costs no time and a
// limit of 0 seconds still checks once. 2 seconds at 1/60 s allow 120 frames, with one more read
// after the last. saw keeps the latest reading for the caller's failure line.
bool ScriptRunner::until(const ScriptAction& a, std::optional<std::string>& saw) {
  const uint64_t last = engine_.time().frameCount() + static_cast<uint64_t>(std::llround(a.seconds / cfg_.frameTime));
  for (;;) {
    saw = readValue(a.name);
    // An unknown key satisfies neither form: without a value, != does not count as met. The
    // expected text is substituted again for each read, so a {KEY} in it follows the running game.
    if (saw && expectEqual(substitute(a.text), *saw) != a.negate) return true;
    if (engine_.time().frameCount() >= last || engine_.app().quitRequested) return false;
    frame();
  }
}

void ScriptRunner::advance(double seconds) {
  // Rounds to the nearest whole frame: 0.35 s at 1/60 s is 21 frames, while 0.005 s is 0.3 of a
  // frame and runs none.
  auto frames = static_cast<long>(std::llround(seconds / cfg_.frameTime));
  for (long i = 0; i < frames && !engine_.app().quitRequested; ++i) frame();
}

pc::Vec2 ScriptRunner::screenCentre() const {
  return {static_cast<float>(engine_.app().screenWidth) * 0.5f, static_cast<float>(engine_.app().screenHeight) * 0.5f};
}

void ScriptRunner::pointer(bool down, pc::Vec2 pixel) {
  InputEvent ev;
  // Stamped with the frame count before the next step. play() also applies events before it steps,
  // so a replayed input meets the game at the same point.
  ev.frame = engine_.time().frameCount();
  ev.kind = InputEvent::Kind::Pointer;
  ev.down = down;
  ev.x = pixel.x;
  ev.y = pixel.y;
  std::string err;
  applyInputEvent(engine_, ev, err);
  if (cfg_.record) cfg_.record->events.push_back(ev);
}

// nullopt means that the key is unknown. A preference that is not set and a value not yet shared
// are known but empty, which expect and until can compare. The fixed names and prefixes are tried
// first, so a probe registered as "scene" would not be reached.
std::optional<std::string> ScriptRunner::readValue(const std::string& key) {
  if (key == "scene") return std::to_string(engine_.activeSceneIndex());
  if (key == "frame") return std::to_string(engine_.time().frameCount());
  if (key == "time") return json::number(now());
  if (key.rfind("shared:", 0) == 0) {
    if (shareDir().empty()) return std::string("");
    // If the file is not there yet, nothing is read and the result is empty text, so until can
    // keep polling for another client's value.
    std::ifstream in(shareFile(key.substr(7)), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  if (key.rfind("pref:", 0) == 0) {
    std::string k = key.substr(5);
    auto& all = engine_.profile().all();
    auto it = all.find(k);
    if (it == all.end()) return std::string("");
    if (auto* i = std::get_if<int>(&it->second)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&it->second)) return json::number(*f);
    // std::get throws if the variant holds something other than a string here, so a further
    // preference type needs its own branch above.
    return std::get<std::string>(it->second);
  }
  return valueProbes(engine_).read(engine_, key);
}

std::string ScriptRunner::stateJson() {
  std::string out = "{\"scene\":" + std::to_string(engine_.activeSceneIndex());
  for (auto& [k, p] : valueProbes(engine_).all()) out += "," + json::quote(k) + ":" + json::value(p(engine_));
  return out + "}";
}

// Text that differs is compared as numbers only if both sides are numbers to their last character.
// The tolerance is 0.0001 up to a magnitude of 1 and grows with the larger value after that: 20000
// matches 20001, because 2.0001 is allowed.
bool ScriptRunner::expectEqual(const std::string& want, const std::string& saw) const {
  if (want == saw) return true;
  // Numbers compare by value ("3" matches "3.0"), to float precision.
  char *e1 = nullptr, *e2 = nullptr;
  double a = std::strtod(want.c_str(), &e1), b = std::strtod(saw.c_str(), &e2);
  // strtod reads empty text as 0 with its end pointer on the terminator, so without the empty
  // tests "" would match "0".
  if (want.empty() || saw.empty() || *e1 || *e2) return false;
  return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

// A failed expect adds one and the script goes on; a failed until, or a quit found before an
// action, adds one and ends it. Refused inputs, unknown keys and failed shares are reported but
// not counted. The parser's own errors are not looked at here.
int ScriptRunner::run(const ParsedScript& script) {
  int failed = 0;
  using K = ScriptAction::Kind;
  for (const ScriptAction& a : script.actions) {
    // Tested before each action, so a quit caused by the script's last action is not a failure.
    if (engine_.app().quitRequested) {
      emit("\"line\":" + std::to_string(a.line) + ",\"error\":\"the game quit\"");
      ++failed;
      break;
    }
    switch (a.kind) {
      case K::Wait: advance(a.seconds); break;
      case K::Press: {
        if (!a.at) {
          pointer(true, screenCentre());
          break;
        }
        const int w = engine_.app().screenWidth, h = engine_.app().screenHeight;
        // The parser has no engine to ask for the screen size, so the place is checked when the
        // action runs. The far edges themselves are accepted: x = 1280 passes on a screen 1280
        // wide.
        if (a.x > static_cast<float>(w) || a.y > static_cast<float>(h)) {
          emit("\"line\":" + std::to_string(a.line) + ",\"refused\":\"press\",\"error\":" +
               json::quote("press " + json::number(a.x) + " " + json::number(a.y) + " is off the " + std::to_string(w) +
                           " x " + std::to_string(h) + " screen"));
          break;
        }
        pointer(true, {a.x, a.y});
        break;
      }
      // The pointer lets go where it is (where the last press put it).
      case K::Release: pointer(false, pc::UiRouter::of(engine_).position(pc::UiRouter::Source::Script)); break;
      case K::Hold:
        // Press and release both use the centre. advance() stops early on a quit, but the release
        // is still sent, so the pointer is not left down.
        pointer(true, screenCentre());
        advance(a.seconds);
        pointer(false, screenCentre());
        break;
      case K::Click:
      case K::Type: {
        InputEvent ev;
        ev.frame = engine_.time().frameCount();
        ev.kind = a.kind == K::Click ? InputEvent::Kind::Click : InputEvent::Kind::Type;
        ev.name = a.name;
        // Substituted before the event is stored, so a replay types the text that was really typed
        // and not one built from the values at playback.
        ev.text = a.kind == K::Type ? substitute(a.text) : a.text;
        std::string err;
        if (applyInputEvent(engine_, ev, err)) {
          // Only accepted events are recorded, because play() gives up at the first one that
          // applyInputEvent refuses.
          if (cfg_.record) cfg_.record->events.push_back(ev);
        } else {
          emit("\"line\":" + std::to_string(a.line) + ",\"refused\":" + json::quote(a.name) +
               ",\"error\":" + json::quote(err));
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
      case K::Until: {
        std::optional<std::string> saw;
        // Shown as the script wrote it, with any {KEY} left in place, since the value compared
        // against may change from frame to frame.
        const std::string what = a.name + (a.negate ? " != " : " = ") + a.text;
        if (until(a, saw)) {
          emit("\"until\":" + json::quote(what) + ",\"ok\":true");
        } else {
          // The rest of the script waited on this: it stops here.
          emit("\"until\":" + json::quote(what) + ",\"ok\":false,\"line\":" + std::to_string(a.line) +
               ",\"saw\":" + (saw ? json::quote(*saw) : std::string("null")));
          // This early return skips the end of the function, so the recording's end must be set
          // here as well.
          if (cfg_.record) cfg_.record->endFrame = engine_.time().frameCount();
          return failed + 1;
        }
        break;
      }
      case K::Share: {
        std::string err;
        if (share(a.name, err))
          emit("\"shared\":" + json::quote(a.name));
        else
          emit("\"line\":" + std::to_string(a.line) + ",\"share\":" + json::quote(a.name) +
               ",\"error\":" + json::quote(err));
        break;
      }
      case K::Expect:
      case K::ExpectLabel: {
        // Stays empty for an unknown key, a missing object or an object without a label; each
        // counts as a failure and is reported with "saw":null.
        std::optional<std::string> saw;
        if (a.kind == K::Expect) {
          saw = readValue(a.name);
        } else if (pc::GameObject* g = findObject(engine_, a.name, false)) {
          if (auto* l = g->getComponent<pc::Label>()) saw = l->text;
        }
        std::string what = a.kind == K::Expect ? a.name : "label " + a.name;
        const std::string want = substitute(a.text);
        if (saw && expectEqual(want, *saw)) {
          emit("\"expect\":" + json::quote(what) + ",\"ok\":true");
        } else {
          ++failed;
          emit("\"expect\":" + json::quote(what) + ",\"ok\":false,\"line\":" + std::to_string(a.line) +
               ",\"want\":" + json::quote(want) + ",\"saw\":" + (saw ? json::quote(*saw) : std::string("null")));
        }
        break;
      }
    }
  }
  // Keeps the frames run after the last input, so a replay lasts as long as the script did.
  if (cfg_.record) cfg_.record->endFrame = engine_.time().frameCount();
  return failed;
}

// Frame numbers are absolute, so the engine should start from the frame the recording began at.
// Events must be sorted by frame, as one that is not yet due holds back those behind it. A quit
// ends the replay without an error.
bool ScriptRunner::play(const Replay& replay, std::string& error) {
  size_t next = 0;
  while (engine_.time().frameCount() < replay.endFrame) {
    uint64_t f = engine_.time().frameCount();
    // Several events can share a frame and are given in their stored order. Testing <= and not ==
    // also gives those whose frame has already passed, which would otherwise block the rest.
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
