#pragma once
// A keyframed float curve: keys of time, value and in and out tangents (slopes), cubic Hermite
// between neighbouring keys. An infinite tangent on either side of a span makes it a step that
// holds the earlier key's value. Before the first key and after the last the curve holds the
// end values. Without keys it is 0 everywhere.
#include <vector>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys are sorted by time; of two keys at the same time the later one given is kept.
  explicit AnimationCurve(std::vector<Keyframe> keys);
  // A straight line through (t0, v0) and (t1, v1); a single key when the times are equal.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);

  float Evaluate(float time) const;
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  bool operator==(const AnimationCurve&) const = default;

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace engine
