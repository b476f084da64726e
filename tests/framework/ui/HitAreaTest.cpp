// Tap areas that are not the whole rectangle: a polygon element and an image whose transparent
// part lets taps through. Taps are injected into the event system and handled in stepped
// frames; every object notes the clicks it takes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBehaviour.h"
#include "framework/ui/UIIrregularButton.h"
#include "framework/ui/UIPolygon.h"

using engine::GameObject;
using engine::Vector2;

namespace {

std::vector<std::string>& clicks() {
  static std::vector<std::string> c;
  return c;
}

class ClickNote : public engine::UIBehaviour, public engine::IPointerClickHandler {
 public:
  void OnPointerClick(engine::PointerEventData&) override { clicks().push_back(gameObject()->name()); }
};

constexpr float kFrame = 1.0f / 30;

// A 1280 x 720 screen; a full-screen image "Back" behind everything that takes what passes.
class HitAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    engine::Screen::SetResolution(1280, 720);
    clicks().clear();
    es = GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    canvas = GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    Element<engine::Image>("Back", {1280, 720});
  }
  void TearDown() override { engine::ProcessState::ResetAll(); }

  // A clickable element of `size` canvas units at the canvas's centre.
  template <class G>
  G* Element(const char* name, Vector2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(canvas->transform(), false);
    G* g = go->AddComponent<G>();
    g->rectTransform()->set_sizeDelta(size);
    go->AddComponent<ClickNote>();
    return g;
  }
  // What takes a tap at `at` (screen pixels): the name, or "-" for nothing.
  std::string TapAt(Vector2 at) {
    clicks().clear();
    es->InjectTap(0, at);
    engine::Player::Step(kFrame);
    if (clicks().empty()) return "-";
    std::string all;
    for (const std::string& c : clicks()) all += (all.empty() ? "" : ",") + c;
    return all;
  }

  engine::EventSystem* es = nullptr;
  engine::Canvas* canvas = nullptr;
};

// The lower left half of a 200 x 200 element at the screen's centre (x 540..740, y 260..460).
UIPolygon* Triangle(UIPolygon* p) {
  auto* collider = p->gameObject()->AddComponent<engine::PolygonCollider2D>();
  collider->set_points({{-100, -100}, {100, -100}, {-100, 100}});
  return p;
}

class UIPolygonTest : public HitAreaTest {
 protected:
  UIPolygon* MakeTriangle() { return Triangle(Element<UIPolygon>("Tri", {200, 200})); }
};

TEST_F(UIPolygonTest, OnAnOverlayOnlyTheTriangleTakesTaps) {
  UIPolygon* tri = MakeTriangle();
  struct Case {
    const char* what;
    Vector2 at;
    const char* taker;
  } cases[] = {
      {"inside, near the right angle", {560, 280}, "Tri"},
      {"inside, near the far corner", {725, 270}, "Tri"},
      {"inside the rectangle, beyond the slanted edge", {720, 440}, "Back"},
      {"just beyond the slanted edge", {645, 365}, "Back"},
      {"just inside the slanted edge", {635, 355}, "Tri"},
      {"outside the rectangle", {800, 300}, "Back"},
  };
  for (const Case& c : cases) EXPECT_EQ(TapAt(c.at), c.taker) << c.what;

  // The collider's offset moves the area within the rectangle.
  tri->gameObject()->GetComponent<engine::PolygonCollider2D>()->set_offset({40, 40});
  EXPECT_EQ(TapAt({560, 280}), "Back");
  EXPECT_EQ(TapAt({600, 320}), "Tri");
  // The area stays inside the rectangle: the part shifted beyond it takes nothing.
  EXPECT_EQ(TapAt({760, 310}), "Back");
}

TEST_F(UIPolygonTest, ItDrawsNothing) {
  UIPolygon* tri = MakeTriangle();
  engine::Image* back = GameObject::Find("Canvas/Back")->GetComponent<engine::Image>();
  engine::Player::Step(kFrame);
  EXPECT_GT(tri->meshBuilds(), 0);
  EXPECT_EQ(tri->mesh().currentVertCount(), 0);
  EXPECT_EQ(tri->mesh().currentIndexCount(), 0);
  EXPECT_EQ(back->mesh().currentVertCount(), 4) << "a plain image draws its quad";
}

TEST_F(UIPolygonTest, WithoutAColliderItIsNeverHit) {
  UIPolygon* bare = Element<UIPolygon>("Bare", {200, 200});
  EXPECT_EQ(TapAt({640, 360}), "Back");
  EXPECT_EQ(bare->polygon(), nullptr);
  // A collider added later is found; one destroyed is missed again.
  Triangle(bare);
  EXPECT_EQ(TapAt({560, 280}), "Bare");
  engine::DestroyImmediate(bare->gameObject()->GetComponent<engine::PolygonCollider2D>());
  EXPECT_EQ(TapAt({560, 280}), "Back");
  // A disabled collider contains nothing.
  Triangle(bare)->gameObject()->GetComponent<engine::PolygonCollider2D>()->set_enabled(false);
  EXPECT_EQ(TapAt({560, 280}), "Back");
}

TEST_F(UIPolygonTest, ThroughACameraThePointersRayMeetsTheElementsPlane) {
  // A perspective camera away from the origin, turned: the canvas stands 5 units in front of it.
  GameObject* camGo = GameObject::Create("Camera");
  camGo->transform()->set_position({3, 1, -10});
  camGo->transform()->set_eulerAngles({0, 30, 0});
  auto* cam = camGo->AddComponent<engine::Camera>();
  cam->set_fieldOfView(50);
  canvas->set_renderMode(engine::RenderMode::ScreenSpaceCamera);
  canvas->set_worldCamera(cam);
  canvas->set_planeDistance(5);
  MakeTriangle();
  for (auto [at, taker] : std::vector<std::pair<Vector2, const char*>>{
           {{560, 280}, "Tri"}, {{635, 355}, "Tri"}, {{720, 440}, "Back"}, {{645, 365}, "Back"}, {{800, 300}, "Back"}})
    EXPECT_EQ(TapAt(at), taker) << at.x << "," << at.y;

  cam->set_orthographic(true);
  for (auto [at, taker] : std::vector<std::pair<Vector2, const char*>>{
           {{560, 280}, "Tri"}, {{720, 440}, "Back"}})
    EXPECT_EQ(TapAt(at), taker) << "orthographic " << at.x << "," << at.y;
}

// 4 x 1 pixels over a 400 x 100 image at the centre (x 440..840): alpha 0, 25, 26 and 255,
// 100 screen pixels each. The left half is below 0.1 (25 / 255 = 0.098), the right half not.
class UIIrregularButtonTest : public HitAreaTest {
 protected:
  engine::Image* MakeButton(const char* name) {
    auto& w = engine::World::Instance();
    auto* tex = w.Keep(std::make_unique<engine::Texture2D>(4, 1));
    const uint8_t alpha[] = {0, 25, 26, 255};
    for (int x = 0; x < 4; ++x) tex->SetPixel32(x, 0, {255, 255, 255, alpha[x]});
    auto* sprite = w.Keep(std::make_unique<engine::Sprite>("halves", tex, engine::Rect(0, 0, 4, 1)));
    auto* img = Element<engine::Image>(name, {400, 100});
    img->set_sprite(sprite);
    return img;
  }
};

TEST_F(UIIrregularButtonTest, TheTransparentHalfLetsTapsThrough) {
  engine::Image* img = MakeButton("Btn");
  const Vector2 columns[] = {{490, 360}, {590, 360}, {690, 360}, {790, 360}};
  std::vector<std::string> before, after;
  for (Vector2 at : columns) before.push_back(TapAt(at));
  EXPECT_EQ(before, (std::vector<std::string>{"Btn", "Btn", "Btn", "Btn"})) << "an image takes its whole rectangle";

  img->gameObject()->AddComponent<UIIrregularButton>();
  EXPECT_FLOAT_EQ(img->alphaHitTestMinimumThreshold(), 0.1f);
  for (Vector2 at : columns) after.push_back(TapAt(at));
  EXPECT_EQ(after, (std::vector<std::string>{"Back", "Back", "Btn", "Btn"}));
}

TEST_F(UIIrregularButtonTest, OnAnInactiveObjectTheThresholdIsSetWhenItWakes) {
  engine::Image* img = MakeButton("Btn");
  img->gameObject()->SetActive(false);
  img->gameObject()->AddComponent<UIIrregularButton>();
  EXPECT_EQ(img->alphaHitTestMinimumThreshold(), 0);
  img->gameObject()->SetActive(true);
  EXPECT_EQ(TapAt({590, 360}), "Back");
  EXPECT_EQ(TapAt({690, 360}), "Btn");
}

}  // namespace
