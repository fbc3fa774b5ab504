/*
 * Turns a recorded run into line-based text and back, and feeds its inputs to an engine again.
 * save() writes a header, the start settings, a line per profile entry and event, and a closing
 * end line. load() reads those lines word by word, which works because esc() leaves no blank
 * inside a name or text. captureProfile() and restoreProfile() carry values between a profile
 * store and the typed text entries kept in the replay. applyInputEvent() performs a single event
 * and ignores its frame, so timing is up to the caller.
 */
#include "game/automation/replay.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/ui.h"
#include "engine/ui_router.h"
#include "game/shell/object_lookup.h"

namespace game {

namespace {
// Texts are stored percent-escaped so a line stays one line.
std::string esc(const std::string& s) {
  std::string o;
  // The unsigned type matters: where char is signed, a byte such as 0xC3 would be negative and
  // %02X would print eight digits instead of two. As an example, "50% off" becomes "50%25%20off".
  for (unsigned char c : s) {
    if (c <= ' ' || c == '%' || c >= 0x7f) {
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      o += b;
    } else {
      o += static_cast<char>(c);
    }
  }
  // An empty word would vanish between the spaces of a line, and load() would find a value
  // missing.
  return o.empty() ? "%" : o;  // a lone % is the empty text
}

// Reverses esc(); on a broken escape it returns false, and `out` keeps what was decoded up to
// there.
bool unesc(const std::string& s, std::string& out) {
  out.clear();
  if (s == "%") return true;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must be present: "%4" has 0 + 2 >= 2 and fails, while "%41" has 2 < 3 and goes
    // on.
    if (i + 2 >= s.size()) return false;
    char hex[3] = {s[i + 1], s[i + 2], 0};
    char* end = nullptr;
    long v = std::strtol(hex, &end, 16);
    // Parsing stops at the first character that is no hex digit, so "%4G" is refused here.
    if (!end || *end) return false;
    out += static_cast<char>(v);
    i += 2;
  }
  return true;
}

// Nine significant digits are enough for a float to read back as the same value, which an exact
// replay depends on.
std::string floatText(float f) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(f));
  return b;
}
}  // namespace

std::string Replay::save() const {
  std::ostringstream o;
  o << "plumecross-replay 1\n";
  o << "seed " << seed << "\nscene " << scene << "\nplayers " << players << "\nframetime " << floatText(frameTime)
    << "\n";
  for (auto& [k, v] : profile) o << "pref " << esc(k) << " " << v.first << " " << esc(v.second) << "\n";
  for (auto& e : events) {
    o << "F " << e.frame << " ";
    switch (e.kind) {
      case InputEvent::Kind::Pointer: o << (e.down ? "down " : "up ") << floatText(e.x) << " " << floatText(e.y); break;
      case InputEvent::Kind::Click: o << "click " << esc(e.name); break;
      case InputEvent::Kind::Type: o << "type " << esc(e.name) << " " << esc(e.text); break;
    }
    o << "\n";
  }
  o << "end " << endFrame << "\n";
  return o.str();
}

// `out` is reset first, so settings whose lines are absent keep their defaults, and after a
// failure it may hold whatever came before the bad line. Once the header is read, the kinds of
// line may come in any order.
bool Replay::load(const std::string& text, Replay& out, std::string& error) {
  out = Replay{};
  std::istringstream in(text);
  std::string line;
  int n = 0;
  bool header = false, ended = false;
  while (std::getline(in, line)) {
    ++n;
    // Blank lines are skipped but already counted, so error messages give the line's real position
    // in the text.
    if (line.empty()) continue;
    std::istringstream ls(line);
    std::string w;
    ls >> w;
    auto bad = [&](const char* why) {
      error = "replay line " + std::to_string(n) + ": " + why;
      return false;
    };
    if (!header) {
      std::string v;
      ls >> v;
      if (w != "plumecross-replay" || v != "1") return bad("not a plumecross replay (version 1)");
      header = true;
    } else if (w == "seed") {
      if (!(ls >> out.seed)) return bad("bad seed");
    } else if (w == "scene") {
      if (!(ls >> out.scene)) return bad("bad scene");
    } else if (w == "players") {
      if (!(ls >> out.players)) return bad("bad players");
    } else if (w == "frametime") {
      if (!(ls >> out.frameTime) || !(out.frameTime > 0 && out.frameTime < 1)) return bad("bad frame time");
    } else if (w == "pref") {
      std::string k, t, v, key, val;
      if (!(ls >> k >> t >> v) || t.size() != 1 || !unesc(k, key) || !unesc(v, val)) return bad("bad pref");
      out.profile[key] = {t[0], val};
    } else if (w == "F") {
      InputEvent e;
      std::string kind;
      if (!(ls >> e.frame >> kind)) return bad("bad event");
      if (kind == "down" || kind == "up") {
        e.kind = InputEvent::Kind::Pointer;
        e.down = kind == "down";
        if (!(ls >> e.x >> e.y)) return bad("bad pointer event");
      } else if (kind == "click") {
        std::string nm;
        e.kind = InputEvent::Kind::Click;
        if (!(ls >> nm) || !unesc(nm, e.name)) return bad("bad click");
      } else if (kind == "type") {
        std::string nm, tx;
        e.kind = InputEvent::Kind::Type;
        if (!(ls >> nm >> tx) || !unesc(nm, e.name) || !unesc(tx, e.text)) return bad("bad type");
      } else {
        return bad("unknown event");
      }
      // Events may share a frame and then keep their order in the text; only a step back, such as
      // frame 12 after 15, is refused.
      if (!out.events.empty() && e.frame < out.events.back().frame) return bad("events out of order");
      out.events.push_back(e);
    } else if (w == "end") {
      if (!(ls >> out.endFrame)) return bad("bad end");
      ended = true;
    } else {
      return bad("unknown line");
    }
  }
  if (!header) {
    error = "empty replay";
    return false;
  }
  // save() writes the end line last, so its absence shows that the text was cut off, even if every
  // line present is valid.
  if (!ended) {
    error = "replay has no end line (truncated?)";
    return false;
  }
  return true;
}

// Keeps a type letter beside each text, because "1" alone could stand for an int, a float or a
// string.
void Replay::captureProfile(const pc::ProfileStore& store) {
  profile.clear();
  for (auto& [k, v] : store.all()) {
    if (auto* i = std::get_if<int>(&v))
      profile[k] = {'i', std::to_string(*i)};
    else if (auto* f = std::get_if<float>(&v))
      profile[k] = {'f', floatText(*f)};
    else
      profile[k] = {'s', std::get<std::string>(v)};
  }
}

// Sets the recorded keys with the setter their letter selects; other keys in the store are not
// removed here.
void Replay::restoreProfile(pc::ProfileStore& store) const {
  for (auto& [k, v] : profile) {
    if (v.first == 'i')
      store.setInt(k, std::atoi(v.second.c_str()));
    else if (v.first == 'f')
      store.setFloat(k, std::strtof(v.second.c_str(), nullptr));
    else
      store.setString(k, v.second);
  }
}

bool applyInputEvent(pc::Engine& engine, const InputEvent& ev, std::string& error) {
  switch (ev.kind) {
    case InputEvent::Kind::Pointer: {
      auto& router = pc::UiRouter::of(engine);
      if (ev.down)
        router.pointerDown(engine, pc::UiRouter::Source::Script, {ev.x, ev.y});
      else
        router.pointerUp(engine, pc::UiRouter::Source::Script, {ev.x, ev.y});
      // Pointer events name no object, so no lookup can fail and `error` stays untouched.
      return true;
    }
    case InputEvent::Kind::Click: {
      // A tap at the centre of the button as it is on screen, refused when a player could not.
      pc::GameObject* obj = findObject(engine, ev.name, true);
      if (!obj || !obj->getComponent<pc::Button>()) {
        error = "no active button '" + ev.name + "'";
        return false;
      }
      return pc::UiRouter::of(engine).click(engine, *obj, error);
    }
    case InputEvent::Kind::Type: {
      pc::GameObject* obj = findObject(engine, ev.name, true);
      pc::InputField* f = obj ? obj->getComponentInChildren<pc::InputField>() : nullptr;
      if (!f) {
        error = "no active input field '" + ev.name + "'";
        return false;
      }
      f->setText(ev.text);
      f->endEdit();
      return true;
    }
  }
  return false;
}

}  // namespace game
