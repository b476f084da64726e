// Screen points and UI rectangles for scripts. The conversions that may fail answer
// (ok, point).
#include "engine/ui/RectTransformUtility.h"

#include <optional>
#include <tuple>

#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "script/ClassBuilder.h"

namespace {
using engine::RectTransform;
using engine::RectTransformUtility;
using engine::Vector2;
using engine::Vector3;
}  // namespace

// Wraps the native conversions, which report success as a bool and write the point to an out
// parameter, into functions that return both. A null rectangle counts as a failed conversion, and
// the camera pointer is handed on as it is, null included.
HOSTWERK_BIND_AS(engine::RectTransformUtility, "RectTransformUtility") {
  cls.method("ScreenPointToLocalPointInRectangle",
             [](RectTransform* rect, const Vector2& p, engine::Camera* cam) -> std::tuple<bool, std::optional<Vector2>> {
               Vector2 local;
               // The null test must come first, since the call dereferences rect. On failure the
               // point is left empty, so a script never sees the unfilled local.
               if (!rect || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, p, cam, local))
                 return {false, std::nullopt};
               return {true, local};
             })
      .method("ScreenPointToWorldPointInRectangle",
              [](RectTransform* rect, const Vector2& p, engine::Camera* cam) -> std::tuple<bool, std::optional<Vector3>> {
                Vector3 world;
                if (!rect || !RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, p, cam, world))
                  return {false, std::nullopt};
                return {true, world};
              })
      .method("RectangleContainsScreenPoint",
              [](RectTransform* rect, const Vector2& p, engine::Camera* cam) {
                // A null rectangle contains no point: the answer is false and the native test is
                // not run.
                return rect && RectTransformUtility::RectangleContainsScreenPoint(*rect, p, cam);
              })
      .method("WorldToScreenPoint", [](engine::Camera* cam, const Vector3& w) {
        return RectTransformUtility::WorldToScreenPoint(cam, w);
      });
}
