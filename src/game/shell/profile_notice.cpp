/*
 * Words the notices about profile trouble, puts them in a panel and hides it after showSeconds.
 * start() reports what was found when the profile was opened; update() then watches degraded(),
 * explains the first failure and spaces out the retries. Both go through show(), which replaces
 * the current text and restarts the display time.
 */
#include "game/shell/profile_notice.h"

#include <filesystem>

#include "game/shell/value_probes.h"

namespace game {

std::string ProfileNotice::setAsideText(const std::string& path) {
  return "Your saved progress could not be read, so a new profile was started. The old file is kept as " + path + ".";
}

std::string ProfileNotice::unreadableText(const std::string& path) {
  return "Your saved progress could not be read, and this game's progress cannot be saved. The old file was left "
         "as it was: " +
         path + ".";
}

std::string ProfileNotice::cannotSaveText(const pc::Error& why, const std::string& where) {
  std::string reason;
  switch (why.code) {
    case pc::Errc::NoSpace: reason = "the disk is full"; break;
    case pc::Errc::PermissionDenied: reason = "the folder is read-only"; break;
    default: reason = "the disk refused to write"; break;
  }
  // Names the folder, not the file: "/a/b/save.dat" gives " to /a/b".
  std::string folder = where.empty() ? "" : " to " + std::filesystem::path(where).parent_path().string();
  return "Progress cannot be saved" + folder + " right now: " + reason + ". The game goes on and keeps trying to save.";
}

void ProfileNotice::awake() {
  // The probe finds the notice at each read instead of capturing this one, so it holds no pointer
  // to a destroyed object.
  valueProbes(engine()).add("profileNotice", [](pc::Engine& e) {
    auto* n = e.findObjectOfType<ProfileNotice>();
    std::string t = n ? n->shownText() : "";
    return t.empty() ? std::string("none") : t;
  });
  valueProbes(engine()).add("profileSaving",
                            [](pc::Engine& e) { return std::string(e.profile().degraded() ? "failing" : "ok"); });
}

void ProfileNotice::start() {
  if (auto* opening = engine().service<ProfileOpening>()) {
    if (!opening->setAsidePath.empty()) show(setAsideText(opening->setAsidePath));
    if (!opening->unreadablePath.empty()) {
      // Replaces the set-aside text if both paths are filled in.
      show(unreadableText(opening->unreadablePath));
      toldCannotSave_ = true;  // that text says it already
    }
  }
}

void ProfileNotice::update() {
  float dt = engine().time().unscaledDeltaTime();
  pc::ProfileStore& profile = engine().profile();
  if (profile.degraded()) {
    if (!toldCannotSave_) {
      toldCannotSave_ = true;  // once per run: the retries after it are quiet
      show(cannotSaveText(profile.lastError(), profile.location()));
      retryIn_ = retryInterval;
    } else if ((retryIn_ -= dt) <= 0) {
      // When start() has already told the player, retryIn_ is still 0, so the first degraded frame
      // retries at once.
      retryIn_ = retryInterval;
      (void)profile.retryWrites();
    }
  }
  // The time adds up only while the panel is active.
  if (panel && panel->activeSelf() && (shownFor_ += dt) >= showSeconds) close();
}

void ProfileNotice::show(const std::string& message) {
  if (text) text->text = message;
  if (panel) panel->setActive(true);
  shownFor_ = 0;
}

void ProfileNotice::close() {
  if (panel) panel->setActive(false);
}

std::string ProfileNotice::shownText() const { return panel && text && panel->activeInHierarchy() ? text->text : ""; }

}  // namespace game
