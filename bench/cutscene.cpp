// Curves and cutscenes against hand-written code doing the same work in the same run:
// - GetPosition on a 32-marker curve, against an evaluation of the same spline over the same
//   markers' world positions;
// - 500 followers driven by 500 cutscenes (direction of travel, soft focus), whole engine frames,
//   against a loop that places and turns the same objects by the same formulas.
// Rounds alternate between ours and the limit; each figure is the best of kRounds.
// Each line: "name: ours X, limit Y, ratio Z (target <= T)".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"
#include "framework/facade/AppFacade.h"
#include "framework/cutscene/Curve.h"
#include "framework/cutscene/Cutscene.h"
#include "framework/cutscene/FollowCurve.h"

using engine::Transform;
using engine::Vector3;

namespace {

constexpr int kRounds = 15;
constexpr int kCurveRounds = 60;
using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void Report(const char* name, double ours, double limit, double target, const char* unit, double scale) {
  const double ratio = ours / limit;
  std::printf("%s: ours %.3f %s, limit %.3f %s, ratio %.2f (target <= %.2f)%s\n", name, ours * scale, unit,
              limit * scale, unit, ratio, target, ratio <= target ? "" : "  ** over target **");
}

// A curve of `n` markers below a moved and turned parent, gathered.
Curve* MakeCurve(int n, float phase) {
  engine::GameObject* go = engine::GameObject::Create("Path");
  go->transform()->set_position({1, 2, 3});
  go->transform()->set_localEulerAngles({0, 30, 0});
  for (int i = 0; i < n; ++i) {
    engine::GameObject* m = engine::GameObject::Create("M");
    m->transform()->SetParent(go->transform(), false);
    m->transform()->set_localPosition({i * 2.0f, std::sin(i + phase) * 3, std::cos(i * 0.7f + phase) * 4});
  }
  return go->AddComponent<Curve>();
}

// The spline by hand over the padded list of marker transforms.
inline Vector3 HandPosition(const std::vector<Transform*>& pts, float pos) {
  pos = pos < 0 ? 0 : (pos > 1 ? 1 : pos);
  const size_t L = pts.size();
  if (L < 4) return pts[0]->position();
  float u = pos * static_cast<float>(L - 3);
  size_t i = std::min(static_cast<size_t>(u), L - 4);
  float t = u - static_cast<float>(i);
  Vector3 p0 = pts[i]->position(), p1 = pts[i + 1]->position(), p2 = pts[i + 2]->position(), p3 = pts[i + 3]->position();
  float t2 = t * t, t3 = t2 * t;
  return ((-p0 + 3 * p1 - 3 * p2 + p3) * t3 + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (-p0 + p2) * t + 2 * p1) * 0.5f;
}

std::vector<Transform*> Padded(const Curve& c) {
  std::vector<Transform*> out;
  for (const auto& r : c.points) out.push_back(r.get());
  return out;
}

float HandLength(const std::vector<Transform*>& pts) {
  float len = 0;
  for (size_t k = 1; k + 2 < pts.size(); ++k) len += Vector3::Distance(pts[k]->position(), pts[k + 1]->position());
  return len;
}

void CurveBenchmark() {
  engine::World::Instance().Reset();
  Curve* curve = MakeCurve(32, 0);
  engine::Player::Step(0.02f);
  const std::vector<Transform*> pts = Padded(*curve);
  constexpr int kSamples = 50000;  // short rounds, many of them: a noisy neighbour spoils few
  double bestOurs = 1e30, bestLimit = 1e30;
  volatile float sink = 0;
  for (int round = 0; round < kCurveRounds; ++round) {
    auto t0 = Clock::now();
    float acc = 0;
    for (int k = 0; k < kSamples; ++k) acc += curve->GetPosition(static_cast<float>(k) / kSamples).x;
    bestOurs = std::min(bestOurs, Seconds(t0) / kSamples);
    sink = sink + acc;
    t0 = Clock::now();
    acc = 0;
    for (int k = 0; k < kSamples; ++k) acc += HandPosition(pts, static_cast<float>(k) / kSamples).x;
    bestLimit = std::min(bestLimit, Seconds(t0) / kSamples);
    sink = sink + acc;
  }
  std::printf("(GetPosition: the best of %d rounds of %d samples)\n", kCurveRounds, kSamples);
  Report("GetPosition on a 32-marker curve", bestOurs, bestLimit, 1.25, "ns", 1e9);
}

void FollowerBenchmark() {
  constexpr int kFollowers = 500;
  constexpr int kCurves = 10;
  constexpr int kFrames = 60;
  constexpr float kDt = 1.0f / 60;
  constexpr float kRun = 1000;  // the runs last the whole benchmark
  engine::World::Instance().Reset();
  AppFacade::ResetForTests();  // no script host: the notifications are dropped
  std::vector<Curve*> curves;
  for (int c = 0; c < kCurves; ++c) curves.push_back(MakeCurve(8, static_cast<float>(c)));
  std::vector<engine::GameObject*> movers;
  for (int i = 0; i < kFollowers; ++i) {
    engine::GameObject* m = engine::GameObject::Create("Follower");
    auto* f = m->AddComponent<FollowCurve>();
    CurveConfig cfg;
    cfg.curve = curves[i % kCurves];
    cfg.time = kRun;
    cfg.autoLookDirection = true;
    cfg.softFocus = true;
    f->curveConfigs = {cfg};
    auto* cs = engine::GameObject::Create("Cutscene")->AddComponent<Cutscene>();
    cs->totalTime = 2 * kRun;
    cs->playOnStart = true;
    auto a = std::make_shared<CutsceneAction>();
    a->target = m;
    cs->actions = {a};
    movers.push_back(m);
  }
  engine::Player::StepFrames(3, kDt);  // Start, then the actions start
  std::vector<std::vector<Transform*>> padded;
  for (Curve* c : curves) padded.push_back(Padded(*c));
  float handClock = 3 * kDt;
  double bestOurs = 1e30, bestLimit = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) engine::Player::Step(kDt);
    bestOurs = std::min(bestOurs, Seconds(t0) / kFrames);

    // The same placing and turning by hand, with the same frame time.
    t0 = Clock::now();
    for (int f = 0; f < kFrames; ++f) {
      handClock += kDt;
      const float dt = engine::Time::deltaTime();
      for (int i = 0; i < kFollowers; ++i) {
        const std::vector<Transform*>& pts = padded[i % kCurves];
        const float len = HandLength(pts);  // the markers may have moved: measured each time, as ours does
        Transform* t = movers[i]->transform();
        float p = engine::Mathf::Clamp01(std::min(handClock, kRun) / kRun);
        Vector3 at = HandPosition(pts, p);
        if (t->position() != at) t->set_position(at);
        if (p >= 1) continue;
        float step = 0.01f / len;
        Vector3 a = HandPosition(pts, p);
        Vector3 fw = (HandPosition(pts, p + step) - a).normalized();
        Vector3 bw = (HandPosition(pts, p - step) - a).normalized();
        Vector3 d = Vector3::Slerp(fw, -bw, 0.5f).normalized();
        Vector3 cur = t->forward();
        if (cur != d && d.magnitude() > 0) t->set_forward(Vector3::Slerp(cur, d, std::min(2 * dt, 1.0f)));
        Vector3 e = t->localEulerAngles();
        if (e.z != 0) t->set_localEulerAngles({e.x, e.y, 0});
      }
    }
    bestLimit = std::min(bestLimit, Seconds(t0) / kFrames);
  }
  Report("frame of 500 followers driven by cutscenes (auto look, soft focus)", bestOurs, bestLimit, 1.5, "ms", 1e3);
  engine::World::Instance().Reset();
}

}  // namespace

int main() {
  const int quiet = engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
    if (level == engine::LogLevel::Error) std::fprintf(stderr, "[error] %.*s\n", static_cast<int>(text.size()), text.data());
  });
  std::printf("(each figure the best of %d rounds, ours and the limit interleaved)\n", kRounds);
  CurveBenchmark();
  FollowerBenchmark();
  engine::Log::RemoveSink(quiet);
  return 0;
}
