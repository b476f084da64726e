// The curve: gathering and naming its markers, positions at parameters, the stored array, moved
// and destroyed markers, directions of travel, its script members and its scene-view drawing.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/assets/ObjectTree.h"
#include "engine/core/Log.h"
#include "engine/render/Gizmos.h"
#include "framework/cutscene/CurvePoint.h"
#include "framework/cutscene/CutsceneTarget.h"
#include "tests/framework/cutscene/CutsceneFixture.h"

#include <nlohmann/json.hpp>

using engine::LogCapture;
using engine::LogLevel;
using engine::Vector3;

namespace {

class CurveTest : public CutsceneFixture {
 protected:
  static void Frame() { engine::Player::Step(0.02f); }
};

TEST_F(CurveTest, PositionsAtParameters) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Vector3 a{0, 0, 0}, b{2, 0, 0}, c{5, 4, 0}, d{1, 1, 1}, e{-3, 2, 7};
  struct Case {
    std::vector<Vector3> markers;
    float pos;
    bool clamp;
    Vector3 want;
    bool error;
  };
  const Case cases[] = {
      {{d}, 0.3f, true, d, false},  // one marker: always that marker
      {{d}, 7, false, d, false},
      {{a, b}, 0, true, a, false},  // two: the straight segment
      // On the straight segment, though not at an even pace: B (-t^3 + 1.5 t^2 + 0.5 t) at 0.25.
      {{a, b}, 0.25f, true, {0.40625f, 0, 0}, false},
      {{a, b}, 1, true, b, false},
      {{a, b}, 1.5f, true, b, false},  // clamped
      // Unclamped: the last segment's cubic beyond its end, 0.5 (-2B t^3 + 3B t^2 + B t) at t 1.5.
      {{a, b}, 1.5f, false, {1.5f, 0, 0}, false},
      {{a, b}, -0.5f, true, a, false},
      {{a, b}, -0.5f, false, {}, true},  // before the start, unclamped: an error and the zero vector
      {{a, b}, nan, true, {}, true},
      {{a, b}, std::numeric_limits<float>::infinity(), true, {}, true},
      {{a, c, b}, 0.5f, true, c, false},  // the middle marker, whatever the spacing
      {{a, c, b}, 0, true, a, false},
      {{a, c, b}, 1, true, b, false},
      {{a, b, c, d, e}, 0.25f, true, b, false},  // marker k at (k - 1) / 4
      {{a, b, c, d, e}, 0.75f, true, d, false},
      {{a, b, c, d, e}, 1, true, e, false},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE("case " + std::to_string(n++));
    engine::GameObject* go = engine::GameObject::Create("Path");
    go->transform()->set_position({10, 0, 0});  // world positions, not local ones
    for (const Vector3& p : k.markers) {
      engine::GameObject* m = engine::GameObject::Create("M");
      m->transform()->SetParent(go->transform(), false);
      m->transform()->set_localPosition(p);
    }
    Curve* curve = go->AddComponent<Curve>();
    Frame();
    LogCapture log;
    Vector3 got = curve->GetPosition(k.pos, k.clamp);
    ExpectNear(got, k.error ? Vector3{} : k.want + Vector3{10, 0, 0});
    EXPECT_EQ(log.Count(LogLevel::Error, "Curve.GetPosition"), k.error ? 1u : 0u);
    engine::DestroyImmediate(go);
  }
}

TEST_F(CurveTest, GathersAndNamesMarkersOnItsFirstFrame) {
  // No children: one marker made at the curve's origin, which every query returns.
  Curve* empty = MakeCurve({}, "Empty");
  empty->transform()->set_position({1, 2, 3});
  EXPECT_EQ(empty->pointsLength, 0);
  {
    LogCapture log;
    ExpectNear(empty->GetPosition(0.5f), {});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no points")) << "nothing gathered before the first frame";
  }
  Frame();
  ASSERT_EQ(empty->transform()->childCount(), 1);
  engine::GameObject* made = empty->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(made->name(), "Point1");
  EXPECT_NE(made->GetComponent<CurvePoint>(), nullptr);
  EXPECT_EQ(empty->pointsLength, 3);
  ExpectNear(empty->GetPosition(0.7f), {1, 2, 3});
  ExpectNear(empty->GetForwardNormal(0.5f, 0.01f), {}, 1e-4f, "one marker: no direction");

  // Children in order; names that already fit are kept, others become Point<k>.
  engine::GameObject* go = engine::GameObject::Create("Path");
  for (const char* n : {"Start", "Point2", "Point9"}) engine::GameObject::Create(n)->transform()->SetParent(go->transform(), false);
  Curve* curve = go->AddComponent<Curve>();
  Frame();
  ASSERT_EQ(curve->pointsLength, 5);
  ASSERT_EQ(curve->points.size(), 5u);
  const auto& kids = go->transform()->children();
  std::vector<engine::Transform*> want = {kids[0], kids[0], kids[1], kids[2], kids[2]};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(curve->points[i].get(), want[i]) << i;
  EXPECT_EQ(kids[0]->gameObject()->name(), "Point1");
  EXPECT_EQ(kids[1]->gameObject()->name(), "Point2");
  EXPECT_EQ(kids[2]->gameObject()->name(), "Point3");

  // Markers added later are not gathered again.
  engine::GameObject::Create("Late")->transform()->SetParent(go->transform(), false);
  Frame();
  EXPECT_EQ(curve->pointsLength, 5);
}

TEST_F(CurveTest, AStoredArrayOfTheRightLengthIsKept) {
  // A saved tree whose array lists the markers in another order than the children: kept.
  nlohmann::json tree = nlohmann::json::parse(R"({"name": "Path", "children": [
      {"name": "A", "components": [{"type": "Transform", "localPosition": [0, 0, 0]}]},
      {"name": "B", "components": [{"type": "Transform", "localPosition": [4, 0, 0]}]}],
    "components": [{"type": "Curve", "pointsLength": 4, "points": [
      {"ref": "B", "component": "Transform"}, {"ref": "B", "component": "Transform"},
      {"ref": "A", "component": "Transform"}, {"ref": "A", "component": "Transform"}]}]})");
  engine::TreePlacement where;
  engine::GameObject* go = engine::ObjectTree::Build(tree, where, nullptr);
  ASSERT_NE(go, nullptr);
  Curve* curve = go->GetComponent<Curve>();
  ASSERT_NE(curve, nullptr);
  Frame();
  ExpectNear(curve->GetPosition(0), {4, 0, 0});
  ExpectNear(curve->GetPosition(1), {0, 0, 0});
  EXPECT_EQ(go->transform()->GetChild(0)->gameObject()->name(), "A") << "nothing renamed";

  // A stored array of another length is gathered again.
  tree["components"][0]["pointsLength"] = 7;
  engine::GameObject* again = engine::ObjectTree::Build(tree, where, nullptr);
  Curve* regathered = again->GetComponent<Curve>();
  Frame();
  EXPECT_EQ(regathered->pointsLength, 4);
  ExpectNear(regathered->GetPosition(0), {0, 0, 0});
  EXPECT_EQ(again->transform()->GetChild(1)->gameObject()->name(), "Point2");
}

TEST_F(CurveTest, FollowsMovedMarkersAndFailsSafelyOnDestroyedOnes) {
  Curve* curve = MakeCurve({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}});
  Frame();
  ExpectNear(curve->GetPosition(0.5f), {2, 0, 0});
  curve->transform()->GetChild(1)->set_localPosition({2, 5, 0});
  ExpectNear(curve->GetPosition(0.5f), {2, 5, 0});

  engine::DestroyImmediate(curve->transform()->GetChild(2)->gameObject());
  LogCapture log;
  ExpectNear(curve->GetPosition(1), {});
  EXPECT_TRUE(log.Contains(LogLevel::Error, "destroyed"));
  // The chain has no length now: the direction samples the two ends, and nothing divides by 0.
  Vector3 dir = curve->GetForwardNormal(0.2f, 0.01f);
  EXPECT_TRUE(std::isfinite(dir.x) && std::isfinite(dir.y) && std::isfinite(dir.z));
}

TEST_F(CurveTest, DirectionsOfTravel) {
  const float h = std::sqrt(0.5f);
  // Evenly spaced on a line: the line's direction everywhere, the ends included.
  Curve* line = MakeCurve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, "Line");
  // A right angle at the middle marker: the bisector of the two chords there.
  Curve* bend = MakeCurve({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, "Bend");
  // Markers on top of each other: a chain of no length.
  Curve* heap = MakeCurve({{1, 1, 1}, {1, 1, 1}}, "Heap");
  Frame();
  for (float p : {0.0f, 1.0f / 3, 0.5f, 1.0f}) ExpectNear(line->GetForwardNormal(p, 0.01f), {1, 0, 0}, 1e-3f);
  ExpectNear(bend->GetForwardNormal(0.5f, 0.01f), {h, 0, h}, 1e-3f);
  ExpectNear(bend->GetForwardNormal(0, 0.01f), {0, 0, 1}, 1e-2f, "the forward chord at the start");
  ExpectNear(bend->GetForwardNormal(1, 0.01f), {1, 0, 0}, 1e-2f, "the reversed backward chord at the end");
  ExpectNear(heap->GetForwardNormal(0.5f, 0.01f), {});
}

TEST_F(CurveTest, InterpolateOverPlainPositions) {
  const std::vector<Vector3> p = {{0, 0, 0}, {0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {3, 3, 0}};
  ExpectNear(Curve::Interpolate(p, 0), {0, 0, 0});
  ExpectNear(Curve::Interpolate(p, 0.5f), {3, 0, 0});
  ExpectNear(Curve::Interpolate(p, 1), {3, 3, 0});
  ExpectNear(Curve::Interpolate({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, 0.5f), {}, 1e-4f, "fewer than four");
  EXPECT_THROW(Curve::Interpolate(p, -0.5f), std::out_of_range);
  EXPECT_THROW(Curve::Interpolate(p, std::nanf("")), std::out_of_range);
}

TEST_F(CurveTest, ScriptsQueryTheCurve) {
  Curve* curve = MakeCurve({{0, 0, 0}, {4, 0, 0}});
  Frame();
  vm_->SetGlobal("curve", script::Value(curve));
  auto r = Run(R"(
    local a = curve:GetPosition(0.5)
    local b = curve:GetPosition(1.5, false)
    local d = curve:GetForwardNormal(0.5, 0.01)
    return a.x, b.x, d.x)");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_NEAR(r[0].AsNumber(), 2, 1e-4);
  EXPECT_NEAR(r[1].AsNumber(), 3, 1e-4);
  EXPECT_NEAR(r[2].AsNumber(), 1, 1e-4);
}

class RecordingSink : public engine::GizmoSink {
 public:
  void Polyline(const engine::Color& c, const std::vector<Vector3>& points) override {
    colors.push_back(c);
    lines.push_back(points);
  }
  void Icon(const Vector3& p, std::string_view name) override { icons.push_back(std::string(name) + "@" + std::to_string(p.x)); }
  std::vector<engine::Color> colors;
  std::vector<std::vector<Vector3>> lines;
  std::vector<std::string> icons;
};

TEST_F(CurveTest, SceneViewDrawingReachesAnInstalledSinkOnly) {
  Curve* curve = MakeCurve({{0, 0, 0}, {2, 0, 0}});
  curve->transform()->GetChild(0)->gameObject()->AddComponent<CurvePoint>();
  engine::GameObject* target = engine::GameObject::Create("Target");
  target->transform()->set_position({3, 0, 0});
  target->AddComponent<CutsceneTarget>();
  engine::GameObject* hidden = engine::GameObject::Create("Hidden");
  hidden->AddComponent<CutsceneTarget>();
  hidden->SetActive(false);
  Frame();
  engine::Gizmos::DrawScene();  // no sink: nothing happens
  RecordingSink sink;
  engine::Gizmos::SetSink(&sink);
  engine::Gizmos::DrawScene();
  engine::Gizmos::SetSink(nullptr);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].size(), 32u) << "8 x 4 points";
  ExpectNear(sink.lines[0].front(), {0, 0, 0});
  ExpectNear(sink.lines[0][16], {1, 0, 0});
  EXPECT_FLOAT_EQ(sink.colors[0].g, 0.25f);
  EXPECT_FLOAT_EQ(sink.colors[0].a, 0.75f);
  EXPECT_EQ(sink.icons, (std::vector<std::string>{"Cutscene_CurvePoint.tiff@" + std::to_string(0.0f),
                                                  "Cutscene_Target.tiff@" + std::to_string(3.0f)}))
      << "inactive objects draw nothing";
  engine::Gizmos::DrawScene();
  EXPECT_EQ(sink.lines.size(), 1u) << "removed";
}

}  // namespace
