/*
 * Creates the objects that outlive or overlay a single scene: the profile notice, the game and
 * sound managers, and the fade canvas. Components are filled through their public fields right
 * after they are added. Draw order rests on the canvas sorting numbers: the notice at 1100 lies
 * above the fader at 1000, so a message stays readable during a fade.
 */
#include "game/scenes/shell_objects.h"

#include "game/art/mesh_names.h"
#include "game/art/sound_library.h"
#include "game/scenes/menu_widgets.h"
#include "game/shell/game_manager.h"
#include "game/shell/profile_notice.h"
#include "game/shell/scene_fader.h"
#include "game/shell/sound_manager.h"

namespace game {

namespace {
pc::AudioSource* addSource(pc::Engine& engine, pc::Transform& parent, const char* name, bool loop) {
  auto* obj = engine.createObject(name, &parent);
  auto* src = obj->addComponent<pc::AudioSource>();
  src->loop = loop;
  return src;
}

// The profile notice: a panel at the top of the screen over everything, hidden until needed,
// kept across scene loads.
void buildProfileNotice(pc::Engine& engine) {
  using namespace menu;
  auto* root = engine.createObject("ProfileNoticeCanvas");
  auto* canvas = root->addComponent<pc::Canvas>();
  canvas->sortingOrder = 1100;  // over the scene fader
  root->addComponent<pc::UiRect>();
  root->dontDestroyOnLoad();
  auto* panel = node(engine, root->transform(), "ProfileNoticePanel", at(0.5f, 1), {0, -190}, {1000, 300});
  image(panel, art::sprite::kPanel, colors::dark());
  auto* text = label(engine, panel->transform(), "ProfileNoticeText", "", 34, at(0.5f, 0.5f), {0, 35}, {920, 200},
                     colors::text());
  // The component sits on the root and not on the panel, so hiding the panel leaves it active. The
  // button's callback keeps a raw pointer to it, which holds because both belong to the same root.
  auto* notice = root->addComponent<ProfileNotice>();
  notice->panel = panel;
  notice->text = text;
  button(engine, panel->transform(), "ProfileNoticeCloseButton", "OK", at(0.5f, 0), {0, 60}, {220, 84}, colors::blue(),
         [notice] { notice->close(); });
  panel->setActive(false);
}
}  // namespace

void buildGameWideObjects(pc::Engine& engine) {
  // The notice root survives scene loads, so a later call has to find it and skip the build;
  // otherwise a second canvas would stack up at the same order.
  if (!engine.findObjectOfType<ProfileNotice>(true)) buildProfileNotice(engine);
  auto* gm = engine.createObject("GameManager");
  gm->addComponent<GameManager>();

  SoundLibrary& lib = soundLibrary(engine);
  auto* smObj = engine.createObject("SoundManager");
  auto* sm = smObj->addComponent<SoundManager>();
  // Separate sources let the looping sounds overlap each other and the non-looping one instead of
  // cutting it off.
  sm->bgAudioSource = addSource(engine, smObj->transform(), "bgAudioSource", true);
  sm->gameAudioSource = addSource(engine, smObj->transform(), "gameAudioSource", false);
  sm->heartAudioSource = addSource(engine, smObj->transform(), "heartAudioSource", true);
  sm->chickenAudioSource = addSource(engine, smObj->transform(), "chickenAudioSource", true);
  sm->bgSound = lib.clip(clips::bg);
  sm->buttonSound = lib.clip(clips::button);
  sm->gameOverSound = lib.clip(clips::gameOver);
  sm->unlockSound = lib.clip(clips::unlock);
  sm->chickenSound = lib.clip(clips::chicken);
  sm->heartbeatSound = lib.clip(clips::heartbeat);
  sm->blastSound = lib.clip(clips::blast);
  // Clips are added in index order from 0 to kAiDeathCount - 1, so for a new manager the list
  // position equals the clip's number.
  for (int i = 0; i < clips::kAiDeathCount; ++i) sm->AICharacterDeathSound.push_back(lib.clip(clips::aiDeath(i)));
}

pc::Image* buildSceneFader(pc::Engine& engine, pc::Color from, float fadeSpeed) {
  auto* canvasObj = engine.createObject("FaderCanvas");
  auto* canvas = canvasObj->addComponent<pc::Canvas>();
  canvas->sortingOrder = 1000;  // over everything
  canvasObj->addComponent<pc::UiRect>();
  auto* imgObj = engine.createObject("FadeImg", &canvasObj->transform());
  auto* rect = imgObj->addComponent<pc::UiRect>();
  // Anchors at opposite corners with no extra size make the image cover the canvas at any
  // resolution.
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  auto* img = imgObj->addComponent<pc::Image>();
  img->color = from;
  auto* faderObj = engine.createObject("SceneFader", &canvasObj->transform());
  auto* fader = faderObj->addComponent<SceneFader>();
  fader->FadeImg = img;
  fader->fadeSpeed = fadeSpeed;
  return img;
}

}  // namespace game
