/*
 * Reads clips from JSON and poses a transform hierarchy from them. Decode and Check hand the same
 * Read function to the JSON asset helpers, so both apply the same field rules. Sample evaluates
 * each curve at one time and writes the result to a single axis of the object that its path leads
 * to.
 */
#include "engine/animation/AnimationClip.h"

#include <cmath>
#include <stdexcept>

#include "engine/assets/JsonAsset.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/SavedRecords.h"
#include "engine/core/Transform.h"

namespace engine {

HOSTWERK_OBJECT(AnimationClip, Object);

namespace {
using json = nlohmann::json;

// Pairs the spelling used in JSON with its enum value. The order of the rows is free, but the
// order of the enum is not, because Sample does arithmetic on it.
struct PropertyName {
  const char* name;
  ClipProperty property;
};
constexpr PropertyName kProperties[] = {
    {"localPosition.x", ClipProperty::PositionX}, {"localPosition.y", ClipProperty::PositionY},
    {"localPosition.z", ClipProperty::PositionZ}, {"localEulerAngles.x", ClipProperty::EulerX},
    {"localEulerAngles.y", ClipProperty::EulerY}, {"localEulerAngles.z", ClipProperty::EulerZ},
    {"localScale.x", ClipProperty::ScaleX},       {"localScale.y", ClipProperty::ScaleY},
    {"localScale.z", ClipProperty::ScaleZ},
};

// Reads a clip from parsed JSON into `clip`; throws std::runtime_error naming the field.
void Read(const json& j, AnimationClip& clip) {
  if (!j.is_object()) throw std::runtime_error("a clip is a JSON object");
  auto len = j.find("length");
  if (len == j.end() || !len->is_number() || !std::isfinite(len->get<double>()) || len->get<double>() < 0)
    throw std::runtime_error("\"length\" must be a number of seconds, 0 or more");
  clip.length = len->get<float>();
  if (auto w = j.find("wrap"); w != j.end()) {
    // A value that is not a string compares unequal to both words, so it ends in the same error,
    // where dump() can print any kind of value.
    if (*w == "once")
      clip.wrap = WrapMode::Once;
    else if (*w == "loop")
      clip.wrap = WrapMode::Loop;
    else
      throw std::runtime_error("\"wrap\" must be \"once\" or \"loop\", not " + w->dump());
  }
  auto curves = j.find("curves");
  if (curves == j.end()) return;
  if (!curves->is_array()) throw std::runtime_error("\"curves\" must be an array");
  for (size_t i = 0; i < curves->size(); ++i) {
    const json& c = (*curves)[i];
    const std::string at = "curves[" + std::to_string(i) + "]";
    if (!c.is_object()) throw std::runtime_error(at + " must be an object");
    AnimationClip::Binding b;
    if (auto p = c.find("path"); p != c.end()) {
      if (!p->is_string()) throw std::runtime_error(at + ".path must be a string");
      b.path = p->get<std::string>();
    }
    auto prop = c.find("property");
    if (prop == c.end() || !prop->is_string()) throw std::runtime_error(at + ".property must be a string");
    bool known = false;
    for (const PropertyName& n : kProperties)
      if (*prop == n.name) {
        b.property = n.property;
        known = true;
      }
    if (!known) throw std::runtime_error(at + ".property " + prop->dump() + " is not a property clips animate");
    auto keys = c.find("keys");
    if (keys == c.end()) throw std::runtime_error(at + ".keys is missing");
    // The codec knows nothing of the curve's place in the clip, so its message is rethrown with a
    // prefix such as "curves[2].keys: ".
    try {
      b.curve = saved::Codec<AnimationCurve>::ReadCurve(*keys);
    } catch (const std::exception& e) {
      throw std::runtime_error(at + ".keys: " + e.what());
    }
    clip.curves.push_back(std::move(b));
  }
}
}  // namespace

std::unique_ptr<AnimationClip> AnimationClip::Decode(std::span<const uint8_t> bytes, const std::string& name) {
  return DecodeJsonAsset<AnimationClip>(bytes, name, "clip", Read);
}

void AnimationClip::Check(std::string_view text) { CheckJsonAsset<AnimationClip>(text, Read); }

void AnimationClip::Sample(Transform& root, float time) const {
  for (const Binding& b : curves) {
    // Paths are looked up again on each call, so changes in the hierarchy are picked up. A path
    // that finds nothing skips its curve, and the others still apply.
    Transform* t = b.path.empty() ? &root : root.Find(b.path);
    if (!t) continue;
    float v = b.curve.Evaluate(time);
    // The enum runs in groups of three, x, y and z for each of position, Euler angles and scale.
    // EulerY is 4: 4 / 3 = 1 picks the angles and 4 % 3 = 1 picks y.
    int axis = static_cast<int>(b.property) % 3;
    // Works on a copy of the current vector and replaces one axis, so the other two keep their
    // values, including those set by earlier curves in this call.
    auto with = [&](Vector3 x) {
      (axis == 0 ? x.x : axis == 1 ? x.y : x.z) = v;
      return x;
    };
    switch (static_cast<int>(b.property) / 3) {
      case 0: t->set_localPosition(with(t->localPosition())); break;
      case 1: t->set_localEulerAngles(with(t->localEulerAngles())); break;
      default: t->set_localScale(with(t->localScale())); break;
    }
  }
}

}  // namespace engine
