#pragma once
// Tells the player, on screen, when the profile cannot be trusted to the disk: a profile file
// that could not be read (set aside, a fresh one started), or writes the disk refuses (a
// read-only folder, a full disk). The game plays on with what the store holds in memory; this
// behaviour also retries the refused writes every few seconds, quietly.
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"

namespace game {

// What the app found when it opened the profile (an engine service it sets).
struct ProfileOpening {
  std::string setAsidePath;    // the unreadable file was moved here and a fresh profile started
  std::string unreadablePath;  // the unreadable file could not be moved; it was left untouched
};

class ProfileNotice final : public pc::Behaviour {
 public:
  pc::GameObject* panel = nullptr;  // shown while a notice is up
  pc::Label* text = nullptr;
  float retryInterval = 3.f;  // seconds (unscaled) between quiet retries of refused writes
  float showSeconds = 12.f;   // a notice hides by itself after this long

  // The notice on screen now, "" when none.
  std::string shownText() const;
  void close();

  // The texts the player reads.
  static std::string setAsideText(const std::string& path);
  static std::string unreadableText(const std::string& path);
  static std::string cannotSaveText(const pc::Error& why, const std::string& where);

  void awake() override;
  void start() override;
  void update() override;
  std::string typeName() const override { return "ProfileNotice"; }

 private:
  void show(const std::string& message);
  bool toldCannotSave_ = false;
  float retryIn_ = 0;
  float shownFor_ = 0;
};

}  // namespace game
