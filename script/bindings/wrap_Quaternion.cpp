// Quaternion for scripts. Rotation math stays native (one implementation of the engine's
// Euler order and slerp); construction and equality are script-side.
#include "engine/math/Quaternion.h"

#include "script/ClassBuilder.h"

namespace {
using engine::Quaternion;
using engine::Vector3;
}  // namespace

// Exposes the native quaternion functions to scripts and adds a small Lua part for what needs no
// engine call. Overloaded natives are wrapped in lambdas, as a bare function address could not say
// which overload is meant. Multiplying by a quaternion combines rotations, while multiplying by a
// Vector3 goes to the native vector product.
HOSTWERK_BIND_AS(engine::Quaternion, "Quaternion") {
  // In the Lua part an omitted w becomes 1 and the others 0, so Quaternion.New() equals identity.
  // Equality takes the four-part dot product: (0, 0, 0, 1) against (0, 0, 0, -1) gives -1, below
  // -0.999999, so they compare equal. The test presumes unit length. The identity getter builds a
  // new table per call.
  cls.method("Euler", script::overloads([](float x, float y, float z) { return Quaternion::Euler(x, y, z); },
                                        [](const Vector3& v) { return Quaternion::Euler(v); }))
      .method("AngleAxis", &Quaternion::AngleAxis)
      .method("LookRotation",
              script::overloads([](const Vector3& f) { return Quaternion::LookRotation(f); },
                                [](const Vector3& f, const Vector3& up) { return Quaternion::LookRotation(f, up); }))
      .method("Slerp", &Quaternion::Slerp)
      .method("Lerp", &Quaternion::Lerp)
      .method("Angle", &Quaternion::Angle)
      .method("Inverse", &Quaternion::Inverse)
      .method("Dot", &Quaternion::Dot)
      .property("eulerAngles", &Quaternion::eulerAngles)
      .property("normalized", &Quaternion::normalized)
      .meta("__mul", script::overloads([](const Quaternion& a, const Quaternion& b) { return a * b; },
                                       [](const Quaternion& q, const Vector3& v) { return q * v; }))
      .script(R"LUA(
        local Quaternion, methods, getters, setters, mt, sgetters = ...
        local setmetatable, format = setmetatable, string.format
        local function new(x, y, z, w) return setmetatable({ x = x or 0, y = y or 0, z = z or 0, w = w or 1 }, mt) end
        Quaternion.New = new
        -- The same rotation (q and -q included), within float tolerance.
        mt.__eq = function(a, b)
          local d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w
          return d > 0.999999 or d < -0.999999
        end
        mt.__tostring = function(q) return format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w) end
        function methods:Clone() return new(self.x, self.y, self.z, self.w) end
        sgetters.identity = function() return new(0, 0, 0, 1) end
      )LUA");
}
