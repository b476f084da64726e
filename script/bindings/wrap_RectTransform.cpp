// UI rectangles for scripts.
#include "engine/ui/RectTransform.h"

#include <vector>

#include "script/ClassBuilder.h"

namespace {
using engine::RectTransform;
using engine::Vector3;
}  // namespace

// Exposes the saved layout fields and the values derived from them, with lambdas turning native
// corner ranges and enum parameters into script-friendly types. The rect property has no setter;
// scripts change it through the offsets, the saved fields or the two sizing methods.
HOSTWERK_WRAP(engine::RectTransform) {
  cls.savedFields()  // anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition
      .property("offsetMin", &RectTransform::offsetMin, &RectTransform::set_offsetMin)
      .property("offsetMax", &RectTransform::offsetMax, &RectTransform::set_offsetMax)
      .property("rect", &RectTransform::rect)
      .instanceMethod("GetWorldCorners", [](const RectTransform& r) {
        auto c = r.GetWorldCorners();
        return std::vector<Vector3>(c.begin(), c.end());
      })
      .instanceMethod("GetLocalCorners", [](const RectTransform& r) {
        auto c = r.GetLocalCorners();
        return std::vector<Vector3>(c.begin(), c.end());
      })
      .instanceMethod("SetSizeWithCurrentAnchors", [](RectTransform& r, int axis, float size) {
        // The number is cast straight through, so 1 selects whatever the engine numbers 1; the
        // Axis and Edge tables below must keep the engine's numbering.
        r.SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
      })
      .instanceMethod("SetInsetAndSizeFromParentEdge", [](RectTransform& r, int edge, float inset, float size) {
        r.SetInsetAndSizeFromParentEdge(static_cast<RectTransform::Edge>(edge), inset, size);
      })
      .enumeration("Axis", {{"Horizontal", 0}, {"Vertical", 1}})
      .enumeration("Edge", {{"Left", 0}, {"Right", 1}, {"Top", 2}, {"Bottom", 3}});
}
