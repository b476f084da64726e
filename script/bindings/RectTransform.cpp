// UI rectangles and the screen-point helpers for scripts.
#include "engine/ui/RectTransform.h"

#include <optional>

#include "engine/render/Camera.h"
#include "engine/ui/RectTransformUtility.h"
#include "script/ClassBuilder.h"

namespace {
using engine::RectTransform;
using engine::RectTransformUtility;
using engine::Vector2;
using engine::Vector3;
}  // namespace

// Binds the UI rectangle over Transform, together with a set of static helpers that convert and
// test screen points. Much of the code adapts engine signatures to what a script can use: corners
// become vectors, axis and edge numbers become enum values, and results written through a
// reference become returned pairs. The helpers that take a rectangle accept a null one and answer
// false.
HOSTWERK_BIND_AS(engine::RectTransform, "RectTransform") {
  cls.base<engine::Transform>()
      .property("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin)
      .property("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax)
      .property("pivot", &RectTransform::pivot, &RectTransform::set_pivot)
      .property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta)
      .property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition)
      .property("offsetMin", &RectTransform::offsetMin, &RectTransform::set_offsetMin)
      .property("offsetMax", &RectTransform::offsetMax, &RectTransform::set_offsetMax)
      .property("rect", &RectTransform::rect)
      .instanceMethod("GetWorldCorners", [](const RectTransform& r) {
        // Held in a local so that begin and end belong to the same container. The vector keeps the
        // engine's corner order.
        auto c = r.GetWorldCorners();
        return std::vector<Vector3>(c.begin(), c.end());
      })
      .instanceMethod("GetLocalCorners", [](const RectTransform& r) {
        auto c = r.GetLocalCorners();
        return std::vector<Vector3>(c.begin(), c.end());
      })
      .instanceMethod("SetSizeWithCurrentAnchors", [](RectTransform& r, int axis, float size) {
        // The number is cast as it stands, so it should come from the Axis table: 0 sets the
        // horizontal size, 1 the vertical.
        r.SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
      })
      .instanceMethod("SetInsetAndSizeFromParentEdge", [](RectTransform& r, int edge, float inset, float size) {
        // The edge should come from the Edge table, 2 being Top. The inset precedes the size, and
        // as both are floats a swap goes unnoticed.
        r.SetInsetAndSizeFromParentEdge(static_cast<RectTransform::Edge>(edge), inset, size);
      })
      .enumeration("Axis", {{"Horizontal", 0}, {"Vertical", 1}})
      .enumeration("Edge", {{"Left", 0}, {"Right", 1}, {"Top", 2}, {"Bottom", 3}});
}

// An empty type that only carries the script class name; the functions below are static and need
// no object.
struct RectTransformUtilityScript {};

// ScreenPointToLocalPointInRectangle answers (ok, localPoint).
HOSTWERK_BIND_AS(RectTransformUtilityScript, "RectTransformUtility") {
  cls.method("ScreenPointToLocalPointInRectangle",
             [](RectTransform* rect, const Vector2& p, engine::Camera* cam) -> std::tuple<bool, std::optional<Vector2>> {
               Vector2 local;
               // The null test must come first, since the call dereferences rect. On failure local
               // is dropped, so a script gets false and no point rather than a zero vector that
               // looks like a result.
               if (!rect || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, p, cam, local))
                 return {false, std::nullopt};
               return {true, local};
             })
      .method("ScreenPointToWorldPointInRectangle",
              [](RectTransform* rect, const Vector2& p, engine::Camera* cam) -> std::tuple<bool, std::optional<Vector3>> {
                Vector3 world;
                // Follows the same pattern with a Vector3: the point is returned only with true.
                if (!rect || !RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, p, cam, world))
                  return {false, std::nullopt};
                return {true, world};
              })
      .method("RectangleContainsScreenPoint",
              [](RectTransform* rect, const Vector2& p, engine::Camera* cam) {
                // A null rect ends the test early and gives false, not an error.
                return rect && RectTransformUtility::RectangleContainsScreenPoint(*rect, p, cam);
              })
      .method("WorldToScreenPoint", [](engine::Camera* cam, const Vector3& w) {
        // Here the camera is the first argument, while the helpers above take it last.
        return RectTransformUtility::WorldToScreenPoint(cam, w);
      });
}
