// Rectangles from anchors and pivots, screen points to rectangle points, and how object trees
// and clones keep rectangles.
#include <nlohmann/json.hpp>

#include "engine/assets/Instantiate.h"
#include "engine/assets/ObjectTree.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

namespace uitest {
namespace {

// Compares each axis with a tolerance, as corners and camera points come out of float arithmetic.
void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-3);
  EXPECT_NEAR(a.y, b.y, 1e-3);
  EXPECT_NEAR(a.z, b.z, 1e-3);
}

// Counts the size notifications its object receives, so a test can tell a changed size from a mere
// change of place.
class Sizes : public UIBehaviour {
 public:
  void OnRectTransformDimensionsChange() override { ++changes; }
  int changes = 0;
};

class Rects : public UiTest {};

TEST_F(Rects, AnchorsAndPivotsGiveTheRectAndItsCorners) {
  // The parent: 200 x 100 around its pivot at (100, 200).
  auto* parent = RectTransform::Ensure(*GameObject::Create("Parent"));
  parent->set_sizeDelta({200, 100});
  parent->set_position({100, 200, 0});
  // rect is in the child's own space, measured from its pivot, while the corners are in world
  // space. In the row with insets the size is 200 - 20 by 100 - 10, or 180 x 90. The parent's
  // lower left corner is at (0, 150), and with the pivot there too, an anchored position of (10,
  // 5) puts the corner at (10, 155) and the opposite one at (190, 245).
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect rect;
    Vector3 bottomLeft, topRight;  // world
  } cases[] = {
      {"centred, fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 20}, {10, 5}, {-25, -10, 50, 20}, {85, 195, 0}, {135, 215, 0}},
      {"stretched over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-100, -50, 200, 100}, {0, 150, 0}, {200, 250, 0}},
      {"stretched with insets, pivot lower left", {0, 0}, {1, 1}, {0, 0}, {-20, -10}, {10, 5}, {0, 0, 180, 90}, {10, 155, 0}, {190, 245, 0}},
      {"anchored to the lower left corner, pivot upper right", {0, 0}, {0, 0}, {1, 1}, {40, 30}, {50, 40}, {-40, -30, 40, 30}, {10, 160, 0}, {50, 190, 0}},
      {"a bar along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 20}, {0, 0}, {-100, -20, 200, 20}, {0, 230, 0}, {200, 250, 0}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* rt = RectTransform::Ensure(*GameObject::Create("Child"));
    // Anchors are fractions of the parent's rectangle, so the child needs its parent for the
    // values below to mean anything.
    rt->SetParent(parent, false);
    rt->set_anchorMin(c.anchorMin);
    rt->set_anchorMax(c.anchorMax);
    rt->set_pivot(c.pivot);
    rt->set_sizeDelta(c.sizeDelta);
    rt->set_anchoredPosition(c.anchoredPosition);
    EXPECT_EQ(rt->rect(), c.rect);
    auto corners = rt->GetWorldCorners();
    // The corners start at the bottom left, and index 2 is the one diagonally opposite, the top
    // right.
    ExpectNear(corners[0], c.bottomLeft);
    ExpectNear(corners[2], c.topRight);
    // The anchored position must read back as it was set, whatever the anchors and pivot.
    EXPECT_EQ(rt->anchoredPosition(), c.anchoredPosition);
  }
}

TEST_F(Rects, AParentsNewSizeKeepsAnchoredPositionsAndTellsWhoseSizeChanged) {
  auto* parent = RectTransform::Ensure(*GameObject::Create("Parent"));
  parent->set_sizeDelta({200, 100});
  auto* stretched = RectTransform::Ensure(*GameObject::Create("Stretched"));
  stretched->SetParent(parent, false);
  // The arguments are both anchors, the size delta and the pivot. Anchors at opposite corners with
  // a zero size delta make the rectangle follow its parent's size exactly.
  stretched->SetPlacement({0, 0}, {1, 1}, {0, 0}, {0.5f, 0.5f});
  auto* corner = RectTransform::Ensure(*GameObject::Create("Corner"));
  corner->SetParent(stretched, false);
  // Both anchors sit on the upper right corner, so the size is fixed at 10 x 10 and only the place
  // follows the parent.
  corner->SetPlacement({1, 1}, {1, 1}, {10, 10}, {1, 1});
  corner->set_anchoredPosition({-5, -5});
  // The counters are added after the placement, so they start at 0 with the layout settled.
  auto* s1 = stretched->gameObject()->AddComponent<Sizes>();
  auto* s2 = corner->gameObject()->AddComponent<Sizes>();
  parent->set_sizeDelta({400, 100});
  EXPECT_EQ(stretched->rect().width, 400);
  EXPECT_EQ(s1->changes, 1);
  EXPECT_EQ(s2->changes, 0) << "a fixed size stays";
  EXPECT_EQ(corner->anchoredPosition(), Vector2(-5, -5));
  // The parent is 400 wide around x 0, so its right edge is at 200, and the corner's anchored
  // offset of -5 gives 195.
  EXPECT_NEAR(corner->GetWorldCorners()[2].x, 195, 1e-3) << "still 5 from the right edge";
  // Moves the lower left corner and leaves the upper right one alone: the size becomes -5 + 30 by
  // -5 + 20, or 25 x 15. The object's own size has changed, so it is told once.
  corner->set_offsetMin({-30, -20});
  EXPECT_EQ(corner->sizeDelta(), Vector2(25, 15));
  EXPECT_EQ(corner->offsetMax(), Vector2(-5, -5));
  EXPECT_EQ(s2->changes, 1);
}

TEST_F(Rects, AGraphicOrCanvasMakesTheTransformARectangleKeepingItsPlace) {
  GameObject* root = GameObject::Create("Root");
  GameObject* node = GameObject::Create("Node");
  GameObject* kid = GameObject::Create("Kid");
  node->transform()->SetParent(root->transform(), false);
  kid->transform()->SetParent(node->transform(), false);
  // Values other than the defaults, so a transform that was replaced without being copied would
  // show.
  node->transform()->set_localPosition({1, 2, 3});
  node->transform()->set_localScale({2, 2, 2});
  // Held as a Ref, which tests false once its object is destroyed; a raw pointer could not be
  // checked that way.
  Ref<Transform> before = node->transform();
  // Adding the graphic swaps the object's transform for a new RectTransform. Pointers to the old
  // one are dead from here on, so transform() has to be fetched again.
  node->AddComponent<Text>();
  auto* rt = dynamic_cast<RectTransform*>(node->transform());
  ASSERT_NE(rt, nullptr);
  EXPECT_FALSE(before) << "the plain transform is gone";
  EXPECT_EQ(rt->localPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(rt->localScale(), Vector3(2, 2, 2));
  EXPECT_EQ(rt->parent(), root->transform());
  // The swap has to be made on both sides: the parent's child slot and the child's parent link
  // must point to the new transform, or the path lookup below would break.
  EXPECT_EQ(root->transform()->GetChild(0), rt);
  EXPECT_EQ(kid->transform()->parent(), rt);
  EXPECT_EQ(GameObject::Find("Root/Node/Kid"), kid);
  // The transform is already a rectangle, so it is not replaced a second time and rt stays valid.
  node->AddComponent<Image>();
  EXPECT_EQ(node->transform(), rt) << "a second graphic keeps it";
}

TEST_F(Rects, ObjectTreesAndClonesKeepRectangles) {
  // Three ways to describe a node: Old has a plain Transform but a Text that needs a rectangle,
  // New gives a RectTransform outright, and Plain has neither and must stay a plain Transform.
  const auto tree = nlohmann::json::parse(R"({
    "name": "Panel",
    "components": [{"type": "Canvas"}],
    "children": [
      {"name": "Old", "components": [{"type": "Transform", "localPosition": [0, -80, 0]}, {"type": "Text", "text": "t"}]},
      {"name": "New", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [-10, 30],
         "anchoredPosition": [0, 5]}]},
      {"name": "Plain", "components": [{"type": "Transform", "localPosition": [1, 2, 3]}]}
    ]})");
  GameObject* panel = ObjectTree::Build(tree, TreePlacement{}, nullptr);
  ASSERT_NE(panel, nullptr);
  auto* old = dynamic_cast<RectTransform*>(panel->transform()->Find("Old"));
  ASSERT_NE(old, nullptr) << "a text makes it a rectangle";
  // The position was given for a plain Transform and has to survive the change to a rectangle.
  EXPECT_EQ(old->localPosition(), Vector3(0, -80, 0));
  EXPECT_EQ(std::string(panel->transform()->Find("Plain")->TypeName()), "Transform");
  GameObject* copy = Instantiate(panel);
  // The same checks run on the loaded tree and on its clone, so a field the clone loses fails just
  // as one the loader loses.
  for (GameObject* g : {panel, copy}) {
    auto* rt = dynamic_cast<RectTransform*>(g->transform()->Find("New"));
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->anchorMax(), Vector2(1, 0));
    EXPECT_EQ(rt->pivot(), Vector2(0.5f, 0));
    EXPECT_EQ(rt->sizeDelta(), Vector2(-10, 30));
    EXPECT_EQ(rt->anchoredPosition(), Vector2(0, 5));
  }
  // A UI field of the wrong form fails the load naming node and field, leaving nothing.
  const size_t objects = World::Instance().objectCount();
  auto bad = tree;
  // Child 1 is New and its component 0 is the RectTransform. The original tree is left as it was,
  // since bad is a copy.
  bad["children"][1]["components"][0]["sizeDelta"] = "wide";
  try {
    ObjectTree::Build(bad, TreePlacement{}, nullptr);
    ADD_FAILURE() << "loaded";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("'New', RectTransform.sizeDelta"), std::string::npos) << e.what();
  }
  EXPECT_EQ(World::Instance().objectCount(), objects);
}

TEST_F(Rects, ScreenPointsToRectanglePoints) {
  auto* rt = RectTransform::Ensure(*GameObject::Create("Rect"));
  rt->set_sizeDelta({100, 100});
  GameObject* camGo = GameObject::Create("Camera");
  camGo->transform()->set_position({0, 0, -10});
  auto* cam = camGo->AddComponent<Camera>();
  // The rows share one rectangle and one camera, and each setUp builds on the one before, so they
  // cannot be reordered freely. With a quarter turn, a point 10 pixels to the right of the pivot
  // is at (0, -10) in the rectangle's own axes. Edge-on, the line through the screen point runs
  // parallel to the plane and never meets it, so the call returns false.
  struct Case {
    const char* what;
    std::function<void()> setUp;
    const Camera* camera;
    Vector2 screen;
    bool ok;
    Vector2 local;
  } cases[] = {
      {"no camera: pixels", [&] { rt->set_position({640, 360, 0}); }, nullptr, {650, 370}, true, {10, 10}},
      {"no camera, turned a quarter", [&] { rt->set_eulerAngles({0, 0, 90}); }, nullptr, {650, 360}, true, {0, -10}},
      {"no camera, edge-on", [&] { rt->set_eulerAngles({0, 90, 0}); }, nullptr, {650, 360}, false, {}},
      {"orthographic", [&] {
         // Undoes the turn and the pixel position of the earlier rows. 64 pixels are a tenth of
         // the half width of 640, and the view is 5 * 1280 / 720 units wide to each side, which
         // gives about 0.889.
         rt->set_eulerAngles({0, 0, 0});
         rt->set_position({0, 0, 0});
         cam->set_orthographic(true);
       }, cam, {640 + 64, 360}, true, {5.0f * 1280 / 720 * 0.1f, 0}},
      {"perspective", [&] {
         // At 90 degrees and a distance of 10, the view reaches 10 units up. 180 pixels are half
         // of the 360 above the centre, so the point is at y 5.
         cam->set_orthographic(false);
         cam->set_fieldOfView(90);
       }, cam, {640, 360 + 180}, true, {0, 5}},
      {"perspective, behind the camera", [&] { rt->set_position({0, 0, -20}); }, cam, {640, 360}, false, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    Vector2 local;
    EXPECT_EQ(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, c.screen, c.camera, local), c.ok);
    // The local point is compared only when the call succeeds; a failed call promises nothing
    // about it here.
    if (c.ok) {
      EXPECT_NEAR(local.x, c.local.x, 1e-3);
      EXPECT_NEAR(local.y, c.local.y, 1e-3);
    }
  }
  // And back: the camera's own conversions agree.
  rt->set_position({0, 0, 0});
  // Runs with the camera as the table left it, in perspective at 90 degrees, and repeats that row
  // backwards: y 5 at a distance of 10 is pixel 540. The z of the result is the distance from the
  // camera, which ScreenToWorldPoint needs to find the same point again.
  const Vector3 s = cam->WorldToScreenPoint({0, 5, 0});
  EXPECT_NEAR(s.x, 640, 1e-2);
  EXPECT_NEAR(s.y, 540, 1e-2);
  EXPECT_NEAR(s.z, 10, 1e-3);
  ExpectNear(cam->ScreenToWorldPoint(s), {0, 5, 0});
}

}  // namespace
}  // namespace uitest

#include "engine/ui/CanvasScaler.h"
#include "engine/ui/DrivenRectTransformTracker.h"

namespace uitest {
namespace {

TEST_F(Rects, AScalerSizesItsCanvasToTheScreen) {
  using Mode = CanvasScaler::ScaleMode;
  using Match = CanvasScaler::ScreenMatchMode;
  Canvas* canvas = MakeCanvas("Canvas");
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  Image* img = MakeImage(canvas, "Img", {0, 0}, {100, 100});
  scaler->set_referenceResolution({800, 600});
  // The screen is 1280 x 720 and the reference 800 x 600, so the ratios are 1.6 and 1.2. A weight
  // of 0.5 gives their geometric mean, the square root of 1.92, about 1.3856, and not the average
  // 1.4. Expand takes the smaller ratio and Shrink the larger.
  struct Case {
    Mode mode;
    Match match;
    float weight;
    float scale;
  } cases[] = {
      {Mode::ConstantPixelSize, Match::MatchWidthOrHeight, 0, 1},
      {Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0, 1.6f},      // 1280 / 800
      {Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 1, 1.2f},      // 720 / 600
      {Mode::ScaleWithScreenSize, Match::MatchWidthOrHeight, 0.5f, 1.3856f},  // between, on a log scale
      {Mode::ScaleWithScreenSize, Match::Expand, 0, 1.2f},
      {Mode::ScaleWithScreenSize, Match::Shrink, 0, 1.6f},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.scale);
    scaler->set_uiScaleMode(c.mode);
    scaler->set_screenMatchMode(c.match);
    scaler->set_matchWidthOrHeight(c.weight);
    // The settings reach the canvas when a frame runs, so the scale is read after it.
    Player::Step(1.0f / 30);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-3);
    // The canvas covers the screen in its own units: at a scale of 1.6 it is 800 wide, the
    // reference width.
    EXPECT_NEAR(canvas->rectTransform()->rect().width, 1280 / c.scale, 0.05);
    const float half = 50 * c.scale;  // the image's half width in pixels
    // Half a pixel to either side of the right edge. At 1.6 the edge is at 640 + 80, so 719.5 hits
    // and 720.5 does not.
    EXPECT_EQ(TopAt({640 + half - 0.5f, 360}), "Img");
    EXPECT_EQ(TopAt({640 + half + 0.5f, 360}), "-");
  }
  // The last row's Shrink mode still applies: the ratios are now 0.8 and 0.6 and the larger is
  // taken. The image's left edge is then 50 * 0.8, or 40 pixels, left of the new centre at 320.
  Screen::SetResolution(640, 360);
  Player::Step(1.0f / 30);
  EXPECT_NEAR(canvas->scaleFactor(), 0.8f, 1e-3) << "a new screen size counts";
  EXPECT_NEAR(img->rectTransform()->GetWorldCorners()[0].x, 320 - 40, 1e-2);
}

TEST_F(Rects, TheDrivenPropertiesTracker) {
  auto* rt = RectTransform::Ensure(*GameObject::Create("Driven"));
  auto* driver = GameObject::Create("Driver");
  {
    // The inner block ends the tracker's life before the last check, which tests what its
    // destructor does.
    DrivenRectTransformTracker tracker;
    tracker.Add(driver, rt, DrivenTransformProperties::SizeDelta);
    tracker.Add(driver, rt, DrivenTransformProperties::AnchoredPositionX);
    // Properties added in separate calls for one transform are joined into a single set of bits.
    // The query is static, so it needs only the transform and not the tracker.
    EXPECT_EQ(DrivenRectTransformTracker::DrivenProperties(rt),
              static_cast<uint32_t>(DrivenTransformProperties::SizeDelta) |
                  static_cast<uint32_t>(DrivenTransformProperties::AnchoredPositionX));
    EXPECT_EQ(tracker.DriverOf(rt), driver);
    tracker.Clear();
    EXPECT_EQ(DrivenRectTransformTracker::DrivenProperties(rt), 0u);
    // A cleared tracker can be used again. The entry is left in place, so that only the end of the
    // block can remove it.
    tracker.Add(driver, rt, DrivenTransformProperties::Pivot);
  }
  EXPECT_EQ(DrivenRectTransformTracker::DrivenProperties(rt), 0u) << "a tracker gone drives nothing";
}

}  // namespace
}  // namespace uitest
