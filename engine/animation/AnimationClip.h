#pragma once
// A clip asset: keyframed curves over the local position, Euler angles and scale (per axis) of
// objects found by path below the animated object, a length and a wrap mode. Saved as JSON:
//   {"length": 2, "wrap": "once" | "loop",
//    "curves": [{"path": "Arm/Hand", "property": "localPosition.x", "keys": [[t, v, in, out], ...]}]}
// ("path" "" or left out: the animated object itself).
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Object.h"

namespace engine {

class Transform;

enum class WrapMode { Once, Loop };

enum class ClipProperty {
  PositionX, PositionY, PositionZ, EulerX, EulerY, EulerZ, ScaleX, ScaleY, ScaleZ,
};

class AnimationClip final : public Object {
 public:
  struct Binding {
    std::string path;
    ClipProperty property = ClipProperty::PositionX;
    AnimationCurve curve;
  };

  explicit AnimationClip(std::string name) : Object(std::move(name)) {}

  float length = 0;
  WrapMode wrap = WrapMode::Once;
  std::vector<Binding> curves;

  // Throws AssetError naming the clip and the field for anything malformed.
  static std::unique_ptr<AnimationClip> Decode(std::span<const uint8_t> bytes, const std::string& name);
  // The same check, for the pack tool: throws std::runtime_error naming the field.
  static void Check(std::string_view json);

  // Places the objects below `root` as the clip has them at `time` (in [0, length]).
  void Sample(Transform& root, float time) const;
};

}  // namespace engine
