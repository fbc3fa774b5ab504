// What the renderer reads from the scene: camera choice, poses, particles, art.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "game/art/art_library.h"
#include "game/art/mesh_names.h"
#include "game/art/models.h"
#include "game/art/poses.h"
#include "game/art/synth_sounds.h"
#include "render/particles.h"
#include "render/scene_walk.h"

namespace {

// GoogleTest constructs the fixture anew for each test, so the objects of one test are not there
// in the next. art stays null until SetUp has installed the library.
class SceneWalkFixture : public ::testing::Test {
 protected:
  pc::Engine engine;
  pc::ArtLibrary* art = nullptr;
  void SetUp() override {
    art::installArt(engine, false);
    art = engine.service<pc::ArtLibrary>();
  }
};

// B wins first because 5 is deeper than 1. Making its object inactive then hands the view to A,
// and disabling A's component leaves no camera. The same frame is filled three times, so each walk
// has to reset what the one before found.
TEST_F(SceneWalkFixture, TheDeepestEnabledCameraOnAnActiveObjectIsUsed) {
  auto* a = engine.createObject("A");
  a->addComponent<pc::Camera>()->depth = 1;
  a->transform().setPosition({1, 2, 3});
  auto* b = engine.createObject("B");
  b->addComponent<pc::Camera>()->depth = 5;
  b->transform().setPosition({4, 5, 6});
  render::SceneFrame f;
  render::collectScene(engine, art, 16.f / 9.f, f);
  ASSERT_TRUE(f.camera.found);
  EXPECT_EQ(f.camera.eye, (pc::Vec3{4, 5, 6}));
  b->setActive(false);
  render::collectScene(engine, art, 16.f / 9.f, f);
  EXPECT_EQ(f.camera.eye, (pc::Vec3{1, 2, 3}));
  a->getComponent<pc::Camera>()->setEnabled(false);
  render::collectScene(engine, art, 16.f / 9.f, f);
  EXPECT_FALSE(f.camera.found);
}

// Each renderer gets a mesh name of its own, so a wrong set shows which rule failed. Off hangs
// under a drawn parent, which leaves its own disabled flag as the reason to skip it.
TEST_F(SceneWalkFixture, OnlyLiveEnabledRenderersOutsideCanvasesAreDrawn) {
  auto mesh = [&](pc::GameObject* o, const char* name) {
    auto* mr = o->addComponent<pc::MeshRenderer>();
    mr->mesh = name;
    return mr;
  };
  auto* shown = engine.createObject("Shown");
  mesh(shown, "shown");
  auto* off = engine.createObject("Off");
  off->transform().setParent(&shown->transform());
  mesh(off, "disabled")->setEnabled(false);
  auto* removed = engine.createObject("Removed");
  auto* gone = mesh(removed, "removed");
  // A canvas's subtree belongs to the interface pass, whatever else its object holds.
  auto* canvas = engine.createObject("Canvas");
  mesh(canvas, "on canvas");
  canvas->addComponent<pc::Canvas>();
  auto* inCanvas = engine.createObject("InCanvas");
  inCanvas->transform().setParent(&canvas->transform());
  mesh(inCanvas, "under canvas");
  auto* fx = engine.createObject("Fx");
  fx->addComponent<pc::ParticleSystem>()->effect = art::fx::kBlast;
  fx->getComponent<pc::ParticleSystem>()->play();
  engine.destroy(gone);
  engine.frame(1.f / 60.f);  // a destroyed component goes at the end of the frame
  render::SceneFrame f;
  // Twice: the second walk reads the component classes the first one learned.
  for (int pass = 0; pass < 2; ++pass) {
    // The frame is not cleared between passes. A walk that appended instead of replacing would
    // leave two emitters after the second pass; the set of names alone would hide doubled meshes.
    render::collectScene(engine, art, 1.f, f);
    std::set<std::string> names;
    for (const auto& m : f.meshes) names.insert(*m.mesh);
    EXPECT_EQ(names, (std::set<std::string>{"shown"})) << "pass " << pass;
    ASSERT_EQ(f.emitters.size(), 1u);
    EXPECT_EQ(f.emitters[0].system, fx->getComponent<pc::ParticleSystem>());
  }
}

// The walk's list is held against pc::topCanvases entry for entry, order included. At first four
// count: Label at -1, A and B at 0, and Hud at 2. InsideA and InsideOff are nested, UnderHidden
// sits below an inactive object, and Off is disabled. A world-mode canvas is listed like the
// others.
TEST_F(SceneWalkFixture, TheCanvasesListedAreTheEnginesTopCanvasesInTheirOrder) {
  auto canvas = [&](const char* name, int order, pc::GameObject* parent = nullptr) {
    auto* o = engine.createObject(name);
    if (parent) o->transform().setParent(&parent->transform());
    o->addComponent<pc::Canvas>()->sortingOrder = order;
    return o;
  };
  auto* hud = canvas("Hud", 2);
  auto* a = canvas("A", 0);
  canvas("InsideA", -5, a);  // nested: drawn with A
  auto* holder = engine.createObject("Holder");
  auto* b = canvas("B", 0, holder);  // same order as A, later in the engine's list
  auto* hidden = engine.createObject("Hidden");
  canvas("UnderHidden", 1, hidden);
  auto* off = canvas("Off", 1);
  off->getComponent<pc::Canvas>()->setEnabled(false);
  canvas("InsideOff", 3, off);  // under a switched-off canvas: still nested
  auto* label = canvas("Label", -1, holder);
  label->getComponent<pc::Canvas>()->mode = pc::Canvas::Mode::World;
  hidden->setActive(false);
  auto* mesh = engine.createObject("Mesh");
  mesh->addComponent<pc::MeshRenderer>()->mesh = "m";
  render::SceneFrame f;
  auto expectSame = [&](const char* when) {
    render::collectScene(engine, art, 1.f, f);
    EXPECT_EQ(f.canvases, pc::topCanvases(engine)) << when;
  };
  expectSame("at first");
  EXPECT_EQ(f.canvases.size(), 4u);
  // UnderHidden now joins with order 1 and B moves up to tie with Hud at 2, so both membership and
  // order change.
  hidden->setActive(true);
  b->getComponent<pc::Canvas>()->sortingOrder = 2;
  expectSame("after changes");
  engine.destroy(hud);
  engine.frame(1.f / 60.f);
  expectSame("after a canvas went");
  EXPECT_EQ(f.canvases.front().first, label);
}

// The camera looks along (0, -9, -12), so its target is 15 units ahead on the view axis. Dividing
// the clip coordinates by the fourth one puts the screen's middle at 0.
TEST_F(SceneWalkFixture, AnObjectAheadOfTheCameraProjectsToTheScreenCentre) {
  auto* cam = engine.createObject("Cam");
  cam->addComponent<pc::Camera>();
  cam->transform().setPosition({0, 9, 7});
  cam->transform().lookAt({0, 0, -5});
  render::SceneFrame f;
  render::collectScene(engine, art, 1.f, f);
  float clip[4];
  f.camera.viewProj.project({0, 0, -5}, clip);
  EXPECT_NEAR(clip[0] / clip[3], 0.f, 1e-4f);
  EXPECT_NEAR(clip[1] / clip[3], 0.f, 1e-4f);
  // +x of the world is on the right of a camera looking towards -z... seen from behind a chicken
  // facing -z that is the chicken's left; the renderer keeps the scene's own handedness.
  f.camera.viewProj.project({2, 0, -5}, clip);
  EXPECT_LT(clip[0] / clip[3], 0.f);
  // This point is 47 away along the ground and 9 below the eye, a slope of about 0.19 against 0.75
  // for the target, so it lies above the view axis.
  f.camera.viewProj.project({0, 0, -40}, clip);
  EXPECT_GT(clip[1] / clip[3], 0.f);  // farther along the ground is higher on screen
}

// The hop belongs to the pose laid over the mesh, not to the transform that children inherit. The
// rig sits 9 above a chicken at height 0, so the eye has to stay at 9 while the mesh is more than
// 0.05 up; an inherited hop would shake the view. worldMatrixOf has to keep the same rule as
// collectScene.
TEST_F(SceneWalkFixture, AChickensHopMovesItsMeshButNotTheCameraRidingOnIt) {
  auto* chicken = engine.createObject("Chicken");
  chicken->addComponent<pc::MeshRenderer>()->mesh = art::playerChicken(0);
  auto* anim = chicken->addComponent<pc::Animator>();
  auto* rig = engine.createObject("Rig", &chicken->transform());
  rig->transform().setLocalPosition({0, 9, 7});
  auto* rigAnim = rig->addComponent<pc::Animator>();
  auto* camObj = engine.createObject("Cam", &rig->transform());
  camObj->addComponent<pc::Camera>();

  anim->play(art::anim::kWalk);
  anim->advance(0.08f);  // mid-hop
  render::SceneFrame f;
  render::collectScene(engine, art, 1.f, f);
  ASSERT_EQ(f.meshes.size(), 1u);
  EXPECT_GT(f.meshes[0].world.translation().y, 0.05f);
  EXPECT_NEAR(f.camera.eye.y, 9.f, 1e-4f);
  EXPECT_NEAR(render::worldMatrixOf(*camObj, art).translation().y, 9.f, 1e-4f);

  // The rig's own sway does carry the camera.
  rigAnim->play(art::anim::kCameraAnimation);
  // Five seconds are expected to take the clip to its full swing; the clip back has to settle at 0
  // in the same way.
  rigAnim->advance(5.f);
  render::collectScene(engine, art, 1.f, f);
  EXPECT_NEAR(f.camera.eye.x, art::kCameraSwingX, 1e-3f);
  rigAnim->play(art::anim::kCameraAnimationBack);
  rigAnim->advance(5.f);
  render::collectScene(engine, art, 1.f, f);
  EXPECT_NEAR(f.camera.eye.x, 0.f, 1e-3f);
}

// The emitter is made by hand with its age set directly, so no engine frames are needed. Two calls
// at age 0.3 have to give the same quads, which rules out particle state carried from call to
// call.
TEST_F(SceneWalkFixture, ParticlesArePureFunctionsOfAgeAndEndWithTheirLife) {
  auto* obj = engine.createObject("Blast");
  auto* ps = obj->addComponent<pc::ParticleSystem>();
  ps->effect = art::fx::kBlast;
  ps->play();
  render::Emitter e{ps, render::Mat4::identity(), 0.3f};
  std::vector<render::ParticleQuad> a, b;
  std::vector<render::MeshInstance> meshes;
  // The looks come from the art library, each asked once.
  render::EffectLooks looks;
  const pc::EffectLook* blast = looks.get(ps->effect, art);
  ASSERT_NE(blast, nullptr);
  EXPECT_EQ(looks.get(ps->effect, art), blast);
  // No library is passed here, so the answer has to come from what an earlier call stored.
  EXPECT_EQ(looks.get(ps->effect, nullptr), blast);
  render::emitParticles(e, *blast, a, meshes);
  render::emitParticles(e, *blast, b, meshes);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].x, b[i].x);
  EXPECT_TRUE(meshes.empty());
  e.age = 5.f;
  a.clear();
  render::emitParticles(e, *blast, a, meshes);
  EXPECT_TRUE(a.empty());
  // The shield keeps its bubble (and sparkles) for as long as it plays.
  ps->effect = art::fx::kShieldBubble;
  ps->loop = true;
  e.age = 30.f;
  meshes.clear();
  // The quad list is empty when this call starts, so what it holds afterwards is the shield's own,
  // at six times the age at which the blast was gone.
  render::emitParticles(e, *looks.get(ps->effect, art), a, meshes);
  EXPECT_FALSE(a.empty());
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(*meshes[0].mesh, art::kShieldBubble);
}

// NoEffects overrides four methods, none of which supplies an effect look. A caller has to check
// the result of get for null before using it.
TEST(EffectLooksTest, WithoutAnArtLibraryOrALookNothingIsDrawn) {
  struct NoEffects final : pc::ArtLibrary {
    bool mesh(const std::string&, pc::MeshData&) override { return false; }
    bool sprite(const std::string&, pc::ImageData&) override { return false; }
    std::string portraitMesh(const std::string&) override { return {}; }
    bool pose(const std::string&, float, pc::Pose&) override { return false; }
  } none;
  render::EffectLooks looks;
  EXPECT_EQ(looks.get(art::fx::kBlast, nullptr), nullptr);
  EXPECT_EQ(looks.get(art::fx::kBlast, &none), nullptr);
}

// Most names follow the art's own counts, so raising one of those brings the new mesh under test,
// while lane counts and crowns are listed by hand. Building each mesh twice and comparing the
// vertex bytes can expose a random or uninitialised value in a builder.
TEST(ArtTest, EveryCataloguedMeshBuildsDeterministicallyAndStandsOnTheGround) {
  std::vector<std::string> names;
  for (int i = 0; i < art::kPlayerCharacters; ++i) names.push_back(art::playerChicken(i));
  for (int i = 0; i < art::kAiLooks; ++i) names.push_back(art::aiChicken(i));
  for (int i = 0; i < art::kCarKinds; ++i) names.push_back(art::car(i));
  for (int lanes : {1, 2, 3, 5, 6}) names.push_back(art::road(lanes));
  for (int i = 0; i < art::kGreenBeltVariants; ++i) names.push_back(art::greenBelt(i));
  for (int i = 0; i < 3; ++i) names.push_back(art::placeCrown(i));
  for (int i = 0; i < 7; ++i) names.push_back(art::rankCrown(i));
  for (const char* n :
       {art::kStartGround, art::kScenery, art::kTree, art::kStone, art::kGrassTuft, art::kCoin, art::kSpeedPickup,
        art::kShieldPickup, art::kLandingMarker, art::kShieldBubble, art::kDecorativeCrown})
    names.emplace_back(n);
  art::VoxelArtLibrary lib;
  for (const auto& n : names) {
    pc::MeshData a, b;
    ASSERT_TRUE(lib.mesh(n, a)) << n;
    ASSERT_TRUE(lib.mesh(n, b)) << n;
    ASSERT_FALSE(a.indices.empty()) << n;
    EXPECT_EQ(a.vertices.size(), b.vertices.size()) << n;
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(pc::MeshVertex))) << n;
    for (uint32_t i : a.indices) ASSERT_LT(i, a.vertices.size()) << n;
  }
  pc::MeshData unknown;
  // A number past the last character and a name without a number both have to be refused, not
  // mapped to some default mesh.
  EXPECT_FALSE(lib.mesh("chicken_player_10", unknown));
  EXPECT_FALSE(lib.mesh("car_x", unknown));

  // Chickens stand on y = 0 and face +z: the front-most part is the orange beak.
  pc::MeshData hen;
  lib.mesh(art::playerChicken(0), hen);
  EXPECT_NEAR(hen.boundsMin.y, 0.f, 1e-4f);
  // Facing +z makes the beak the vertex with the greatest z. Red above 200 with blue below 80
  // tells its orange from white feathers.
  auto front =
      std::max_element(hen.vertices.begin(), hen.vertices.end(),
                       [](const pc::MeshVertex& a, const pc::MeshVertex& b) { return a.position[2] < b.position[2]; });
  EXPECT_GT(front->color[0], 200);
  EXPECT_LT(front->color[2], 80);
  // Roads span the strip and are as deep as their lanes.
  pc::MeshData road;
  lib.mesh(art::road(3), road);
  EXPECT_NEAR(road.boundsMax.x, art::kStripHalfWidth, 1e-3f);
  EXPECT_NEAR(road.boundsMin.z, -art::roadDepth(3), 1e-3f);
}

// poseFor returns false where it has no pose to give. At time 0 a popup has to be small and nearly
// transparent, so that it does not flash up at full size; by 2 it has settled at scale and opacity
// 1.
TEST(ArtTest, PopupsGrowInAndFadeOutWhileGaugesAreLeftToTheGame) {
  pc::Pose p;
  ASSERT_TRUE(art::poseFor("StoreAnimation", 0.f, p));
  EXPECT_LT(p.scale.x, 0.7f);
  EXPECT_LT(p.opacity, 0.05f);
  ASSERT_TRUE(art::poseFor("StoreAnimation", 2.f, p));
  EXPECT_NEAR(p.scale.x, 1.f, 1e-4f);
  EXPECT_NEAR(p.opacity, 1.f, 1e-4f);
  ASSERT_TRUE(art::poseFor("SettingsAnimationBack", 0.4f, p));  // closed before disablePopup hides it
  EXPECT_NEAR(p.opacity, 0.f, 1e-4f);
  EXPECT_FALSE(art::poseFor("FilledAnimation", 1.f, p));
  EXPECT_FALSE(art::poseFor("FilledAnimationShield", 1.f, p));
  EXPECT_FALSE(art::poseFor("run", 1.f, p));
}

// Each character is reduced to its sorted set of colours, so vertex order and count do not matter.
// Two characters with the same palette but different shapes would count as one and fail.
TEST(ArtTest, TheTenCharactersLookDifferent) {
  std::set<std::vector<uint32_t>> looks;
  for (int i = 0; i < art::kPlayerCharacters; ++i) {
    pc::MeshData m = art::buildPlayerChicken(i);
    std::vector<uint32_t> colours;
    // Packs red, green and blue into one number and leaves alpha out: (255, 128, 0) becomes
    // 0xFF8000.
    for (auto& v : m.vertices) colours.push_back(uint32_t(v.color[0]) << 16 | uint32_t(v.color[1]) << 8 | v.color[2]);
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    looks.insert(colours);
  }
  EXPECT_EQ(looks.size(), static_cast<size_t>(art::kPlayerCharacters));
}

TEST(ArtTest, SpritesAndPortraitsResolve) {
  art::VoxelArtLibrary lib;
  for (const char* s :
       {art::sprite::kCrack, art::sprite::kCoin, art::sprite::kSpeed, art::sprite::kShield, art::sprite::kVideo,
        art::sprite::kPanel, art::sprite::kButton, art::sprite::kCircle, art::sprite::kVignette, art::sprite::kClose,
        art::sprite::kSettings, art::sprite::kLeaderboard, art::sprite::kTrophy, art::sprite::kRoad}) {
    pc::ImageData img;
    ASSERT_TRUE(lib.sprite(s, img)) << s;
    ASSERT_EQ(img.rgba.size(), static_cast<size_t>(img.width * img.height * 4)) << s;
    int opaque = 0;
    // Alpha is every fourth byte, starting at 3. One pixel above 128 is enough, as the check is
    // for a sprite that comes out wholly transparent.
    for (size_t i = 3; i < img.rgba.size(); i += 4) opaque += img.rgba[i] > 128;
    EXPECT_GT(opaque, 0) << s;
  }
  for (int i = 0; i < 3; ++i) {
    pc::ImageData img;
    EXPECT_TRUE(lib.sprite(art::sprite::placeCrown(i), img));
  }
  EXPECT_EQ(lib.portraitMesh(art::portrait(4)), art::playerChicken(4));
  // A sprite that is not a portrait gives an empty mesh name.
  EXPECT_EQ(lib.portraitMesh(art::sprite::kCoin), "");
}

TEST(ArtTest, EverySoundIsSynthesizedAudibleAndLoopsCloseWithoutAClick) {
  namespace k = game::clips;
  std::vector<std::string> names = {k::bg,      k::button,    k::gameOver, k::unlock,
                                    k::chicken, k::heartbeat, k::blast,    k::coin};
  for (int i = 0; i < k::kAiDeathCount; ++i) names.push_back(k::aiDeath(i));
  for (int i = 0; i < k::kCarEngineCount; ++i) names.push_back(k::carEngine(i));
  for (const auto& n : names) {
    auto c = art::synthesizeClip(n);
    ASSERT_TRUE(c) << n;
    ASSERT_GT(c->samples.size(), 1000u) << n;
    float peak = 0;
    // Absolute values make a swing to either side count. The lower bound rejects a near-silent
    // clip, the upper one samples beyond full scale.
    for (float s : c->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.1f) << n;
    EXPECT_LE(peak, 1.f) << n;
    EXPECT_NEAR(c->duration(), c->length, 1e-3f) << n;
  }
  // The loops the game starts and stops: the jump from the last sample to the first is small.
  for (const std::string& n :
       {std::string(k::chicken), std::string(k::heartbeat), std::string(k::bg), k::carEngine(0)}) {
    auto c = art::synthesizeClip(n);
    // In a loop the first sample follows straight after the last, so a large step between them
    // would be heard as a click each time round.
    EXPECT_LT(std::fabs(c->samples.back() - c->samples.front()), 0.1f) << n;
  }
  EXPECT_EQ(art::synthesizeClip("nope"), nullptr);
  art::SynthSoundLibrary lib;
  EXPECT_EQ(lib.clip(k::button), lib.clip(k::button));  // made once
  EXPECT_TRUE(lib.clip("nope")->samples.empty());       // an unknown name is silent, never null
}

}  // namespace

#include "race_driver.h"

namespace {

// Every mesh the race scene names is one the art builds (no pink boxes in the picture).
TEST(ArtTest, EveryMeshTheRaceNamesIsBuilt) {
  pc::Engine engine;
  render::test::buildRace(engine, {98, 5, 3, 0});
  std::set<std::string> names;
  for (int i = 0; i < 1200; ++i) {  // twenty seconds: traffic, deaths, the game-over screen
    // Held from frame 201 to 259, about one second, so the run has time with and without input.
    engine.input().setPointer(i > 200 && i < 260, {});
    engine.frame(1.f / 60.f);
    // Samples every half second, 40 times in all. The names are copied, since a renderer seen now
    // may be gone when the meshes are checked.
    if (i % 30 == 0)
      for (auto* mr : engine.findObjectsOfType<pc::MeshRenderer>(true)) names.insert(mr->mesh);
  }
  auto* lib = engine.service<pc::ArtLibrary>();
  ASSERT_NE(lib, nullptr);
  ASSERT_GT(names.size(), 10u);
  for (const auto& n : names) {
    pc::MeshData m;
    // An empty name is let through as a renderer with no mesh set; every other name has to build.
    EXPECT_TRUE(n.empty() || lib->mesh(n, m)) << n;
  }
}

}  // namespace
