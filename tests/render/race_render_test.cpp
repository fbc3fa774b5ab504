// The race as a player sees it, drawn for real under Xvfb (started here when no display is
// set): sky, grass, road and the player's chicken sit where the camera puts them, and the
// heads-up display's text is drawn.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/art_library.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/ui_layout.h"
#include "game/art/mesh_names.h"
#include "game/race/game_play.h"
#include "platform/platform.h"
#include "platform/sdl/xvfb.h"
#include "race_driver.h"
#include "render/scene_walk.h"

namespace {

struct Rgb {
  int r, g, b;
};

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Rgb at(int x, int y) const {
    x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

bool greenish(Rgb c) { return c.g > c.r + 25 && c.g > c.b + 25; }
bool asphalt(Rgb c) { return std::abs(c.r - c.g) < 30 && std::abs(c.g - c.b) < 40 && c.g < 140; }
// Sky blue, or the sky under the red idle-warning glow at the screen's edge.
bool skyish(Rgb c) { return c.b > 150 && c.b > c.g + 15; }
bool whiteFeathers(Rgb c) { return c.r > 175 && c.g > 175 && c.b > 165; }

class RaceRenderTest : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  static void SetUpTestSuite() { display_ = std::make_unique<pc::sdl::VirtualDisplay>(); }
  static void TearDownTestSuite() { display_.reset(); }
  static std::unique_ptr<pc::sdl::VirtualDisplay> display_;

  // Renders the race start and keeps the engine for the camera and layout.
  Picture render(pc::Engine& engine, int w, int h) {
    render::test::buildRace(engine, {98, 11, 0, 0});
    auto platform = pc::makeSdlPlatform();
    pc::PlatformOptions o;
    o.width = w;
    o.height = h;
    o.vsync = false;
    o.screenshotPath =
        (std::filesystem::temp_directory_path() / ("pc_race_" + std::to_string(w) + "x" + std::to_string(h) + ".png"))
            .string();
    o.screenshotFrames = 150;  // past the scene's fade-in
    std::string error;
    EXPECT_TRUE(platform->open(engine, o, error)) << error;
    while (platform->frame(engine)) {}
    platform->close(engine);
    Picture p;
    int n = 0;
    uint8_t* data = stbi_load(o.screenshotPath.c_str(), &p.w, &p.h, &n, 4);
    EXPECT_NE(data, nullptr) << o.screenshotPath;
    if (data) {
      p.px.assign(data, data + static_cast<size_t>(p.w) * p.h * 4);
      stbi_image_free(data);
    }
    return p;
  }
};
std::unique_ptr<pc::sdl::VirtualDisplay> RaceRenderTest::display_;

// Screen pixel (x right, y down) of a world point.
bool toScreen(const render::CameraView& cam, pc::Vec3 p, int w, int h, int& x, int& y) {
  float c[4];
  cam.viewProj.project(p, c);
  if (c[3] <= 0) return false;
  x = static_cast<int>((c[0] / c[3] * 0.5f + 0.5f) * static_cast<float>(w));
  y = static_cast<int>((0.5f - c[1] / c[3] * 0.5f) * static_cast<float>(h));
  return x >= 0 && y >= 0 && x < w && y < h;
}

// How many of the probes (world points) show a pixel the test accepts.
template <class Pred>
int hits(const Picture& pic, const render::CameraView& cam, const std::vector<pc::Vec3>& probes, Pred ok) {
  int n = 0;
  for (auto p : probes) {
    int x = 0, y = 0;
    bool on = toScreen(cam, p, pic.w, pic.h, x, y);
    if (on && ok(pic.at(x, y)))
      ++n;
    else if (std::getenv("PC_RENDER_TEST_VERBOSE")) {
      Rgb c = pic.at(x, y);
      std::fprintf(stderr, "probe (%.1f %.1f %.1f) -> %d,%d %s rgb %d %d %d\n", p.x, p.y, p.z, x, y, on ? "" : "off",
                   c.r, c.g, c.b);
    }
  }
  return n;
}

TEST_P(RaceRenderTest, SkyGrassRoadChickenAndHudAreDrawnWhereTheCameraPutsThem) {
  ASSERT_TRUE(display_->ok()) << display_->error();
  auto [w, h] = GetParam();
  pc::Engine engine;
  Picture pic = render(engine, w, h);
  ASSERT_EQ(pic.w, w);
  ASSERT_EQ(pic.h, h);
  render::SceneFrame frame;
  render::collectScene(engine, engine.service<pc::ArtLibrary>(), static_cast<float>(w) / static_cast<float>(h), frame);
  ASSERT_TRUE(frame.camera.found);
  const auto& cam = frame.camera;

  // The player's chicken, in its white feathers, a little above its feet.
  auto* gp = game::GamePlay::instance;
  ASSERT_NE(gp, nullptr);
  pc::Vec3 hen = gp->playersObject[0]->transform().position();
  std::vector<pc::Vec3> body;
  for (float dx : {-0.15f, 0.f, 0.15f}) body.push_back(hen + pc::Vec3{dx, 0.65f, 0.f});
  EXPECT_GE(hits(pic, cam, body, whiteFeathers), 2) << "chicken at " << hen.x << "," << hen.z;

  // Grass beside it on the start ground (clear of the chicken and its shadow).
  std::vector<pc::Vec3> grass;
  for (float dx : {-2.f, -1.3f, 1.3f, 2.f}) grass.push_back(hen + pc::Vec3{dx, 0.f, 1.f});
  EXPECT_GE(hits(pic, cam, grass, greenish), 3);

  // The first road: probes along its lane centres, away from cars at most of them.
  // The first road: the road mesh's origin is its near edge.
  pc::GameObject* roadObj = nullptr;
  for (auto* mr : engine.findObjectsOfType<pc::MeshRenderer>())
    if (mr->mesh.rfind("road_", 0) == 0 &&
        (!roadObj || mr->transform().position().z > roadObj->transform().position().z))
      roadObj = mr->gameObject();
  ASSERT_NE(roadObj, nullptr);
  pc::Vec3 road = roadObj->transform().position();
  if (std::getenv("PC_RENDER_TEST_VERBOSE"))
    for (pc::Transform* t = &roadObj->transform(); t; t = t->parent())
      std::fprintf(stderr, "road chain %s at z %.2f\n", t->gameObject()->name().c_str(), t->position().z);
  std::vector<pc::Vec3> lane;
  for (float x = -3.f; x <= 3.f; x += 0.5f) lane.push_back(road + pc::Vec3{x, 0.f, art::laneCenterZ(0)});
  EXPECT_GE(hits(pic, cam, lane, asphalt), 8);

  // Beyond the last laid segment the ground goes on (scenery, into the fog): no sky there.
  std::vector<pc::Vec3> beyond;
  for (float x : {-4.f, 0.f, 4.f}) beyond.push_back({x, 0.f, road.z - 40.f});
  EXPECT_GE(hits(pic, cam, beyond, [](Rgb c) { return c.g > c.b && c.g > c.r && !skyish(c); }), 2) << "ground, not sky";

  // The place label's text: light glyphs inside its box, but not a filled box.
  pc::GameObject* label = gp->positionText ? gp->positionText->gameObject() : nullptr;
  ASSERT_NE(label, nullptr);
  pc::GameObject* canvasObj = label;
  while (canvasObj->transform().parent() && !canvasObj->getComponent<pc::Canvas>())
    canvasObj = canvasObj->transform().parent()->gameObject();
  auto* canvas = canvasObj->getComponent<pc::Canvas>();
  ASSERT_NE(canvas, nullptr);
  pc::UiBox box;
  bool found = false;
  pc::walkCanvas(*canvasObj, pc::canvasBox(*canvasObj, *canvas, w, h), [&](pc::GameObject& o, const pc::UiBox& b) {
    if (&o == label) box = b, found = true;
    return true;
  });
  ASSERT_TRUE(found);
  // Glyphs stand out from what is behind them: pixels far from the box's median colour.
  float s = pc::canvasScale(*canvas, w, h);
  std::vector<Rgb> lum;
  for (int y = static_cast<int>(h - box.y1 * s); y < static_cast<int>(h - box.y0 * s); ++y)
    for (int x = static_cast<int>(box.x0 * s); x < static_cast<int>(box.x1 * s); ++x) lum.push_back(pic.at(x, y));
  ASSERT_FALSE(lum.empty());
  if (std::getenv("PC_RENDER_TEST_VERBOSE"))
    std::fprintf(stderr, "label box %.0f,%.0f - %.0f,%.0f (canvas units, scale %.3f)\n", box.x0, box.y0, box.x1, box.y1,
                 s);
  auto median = [&](int Rgb::*channel) {
    std::vector<int> v;
    for (const Rgb& c : lum) v.push_back(c.*channel);
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  Rgb bg{median(&Rgb::r), median(&Rgb::g), median(&Rgb::b)};
  int ink = 0;
  for (const Rgb& c : lum) ink += std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) > 90;
  EXPECT_GT(ink, static_cast<int>(lum.size()) / 50) << "label '" << gp->positionText->text << "'";
  EXPECT_LT(ink, static_cast<int>(lum.size()) * 6 / 10);
}

INSTANTIATE_TEST_SUITE_P(Screens, RaceRenderTest, ::testing::Values(std::pair{1280, 720}, std::pair{720, 1280}),
                         [](const auto& p) {
                           return std::to_string(p.param.first) + "x" + std::to_string(p.param.second);
                         });

}  // namespace
