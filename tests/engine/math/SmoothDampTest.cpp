// The critically damped smoothing step, and the UI event a listener may change while it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/ui/UIEvent.h"

namespace {

using engine::Mathf;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Steps from 0 toward `target` in frames of `dt` for `seconds`; the positions seen.
std::vector<float> Path(float target, float smoothTime, float dt, float seconds, float speed = 0,
                       float maxSpeed = kInf) {
  std::vector<float> out;
  float x = 0;
  for (float t = 0; t < seconds; t += dt) {
    x = Mathf::SmoothDamp(x, target, speed, smoothTime, maxSpeed, dt);
    out.push_back(x);
  }
  return out;
}

TEST(SmoothDamp, ReachesTheTargetInAboutTheSmoothTimeWithoutPassingIt) {
  for (float target : {100.0f, -40.0f}) {
    const std::vector<float> xs = Path(target, 0.1f, 1.0f / 60, 1.0f);
    float last = 0;
    for (float x : xs) {
      EXPECT_LE(std::fabs(x), std::fabs(target)) << target;  // never past it
      EXPECT_GE(std::fabs(x), std::fabs(last)) << target;    // always toward it
      last = x;
    }
    // Most of the way after one smooth time (the 6th frame), there after a few.
    EXPECT_GT(std::fabs(xs[5] / target), 0.5f);
    EXPECT_NEAR(xs[29], target, std::fabs(target) * 1e-3f);
  }
  // The same path in big and small frames.
  EXPECT_NEAR(Path(100, 0.1f, 0.05f, 0.2f).back(), Path(100, 0.1f, 0.0125f, 0.2f).back(), 2.0f);
  // A speed cap holds it back.
  EXPECT_LE(Path(100, 0.1f, 0.01f, 0.1f, 0, 50).back(), 5.0f + 1e-3f);
}

TEST(SmoothDamp, ASpeedTowardTheTargetCarriesItWithoutOvershoot) {
  float speed = 3000;
  float x = Mathf::SmoothDamp(0, 10, speed, 0.1f, kInf, 1.0f / 60);
  EXPECT_FLOAT_EQ(x, 10);  // it would have passed the target: stops on it
  EXPECT_EQ(speed, 0);
  speed = -500;  // moving away: turned around, not through the target
  x = Mathf::SmoothDamp(0, 10, speed, 0.1f, kInf, 1.0f / 60);
  EXPECT_LT(x, 0);
  EXPECT_GT(speed, -500);
}

TEST(SmoothDamp, NoTimeOrNoSmoothTimeNeverMakesNaN) {
  struct Case {
    float smoothTime, dt;
    float x, speed;  // after the step from 5 toward 20 at speed 7
  };
  for (const Case& c : {Case{0.1f, 0, 5, 7}, Case{0.1f, -1, 5, 7}, Case{0, 1.0f / 60, 20, 0},
                        Case{1e-9f, 1.0f / 60, 20, 0}, Case{-1, 1.0f / 60, 20, 0}}) {
    float speed = 7;
    const float x = Mathf::SmoothDamp(5, 20, speed, c.smoothTime, kInf, c.dt);
    EXPECT_EQ(x, c.x) << c.smoothTime << " " << c.dt;
    EXPECT_EQ(speed, c.speed) << c.smoothTime << " " << c.dt;
  }
}

TEST(UIEvent, ListenersChangedDuringACallCountFromTheNextCall) {
  engine::UIEvent<int> event;
  std::vector<std::string> heard;
  event.AddListener([&](int v) {
    heard.push_back("a" + std::to_string(v));
    if (v == 1) event.AddListener([&](int w) { heard.push_back("b" + std::to_string(w)); });
    if (v == 2) event.RemoveAllListeners();
  });
  event.AddListener(nullptr);  // an empty listener is not kept
  EXPECT_EQ(event.listenerCount(), 1u);
  event.Invoke(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"a1"}));
  EXPECT_EQ(event.listenerCount(), 2u);
  event.Invoke(2);  // both run, though the first removes them all
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "a2", "b2"}));
  event.Invoke(3);
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(event.listenerCount(), 0u);
}

}  // namespace
