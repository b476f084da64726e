// Vector4 for scripts; arithmetic in the script itself, following the engine's rules.
#include "engine/math/Vector4.h"

#include "script/ClassBuilder.h"

// Implements Vector4 in Lua as tables of four numbers with a shared metatable, so its arithmetic
// needs no engine call. Omitted components become 0, w included, unlike a quaternion's w.
// Operators and Lerp return new vectors, and Set is the one function that writes to an existing
// one.
HOSTWERK_BIND_AS(engine::Vector4, "Vector4") {
  // Multiplication takes a number on either side; two vectors raise an error, which level 2 places
  // at the script line that multiplied. Equality sums all four squared differences, so vectors
  // that differ only in w by 0.00002 are unequal (4e-10 against about 1e-10). Lerp clamps t first,
  // so t = 2 gives b's components.
  cls.script(R"LUA(
    local Vector4, methods, getters, setters, mt, sgetters = ...
    local sqrt, setmetatable, type, format, error = math.sqrt, setmetatable, type, string.format, error

    local function new(x, y, z, w) return setmetatable({ x = x or 0, y = y or 0, z = z or 0, w = w or 0 }, mt) end
    Vector4.New = new

    mt.__add = function(a, b) return new(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w) end
    mt.__sub = function(a, b) return new(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w) end
    mt.__unm = function(a) return new(-a.x, -a.y, -a.z, -a.w) end
    mt.__mul = function(a, b)
      if type(a) == "number" then return new(b.x * a, b.y * a, b.z * a, b.w * a) end
      if type(b) == "number" then return new(a.x * b, a.y * b, a.z * b, a.w * b) end
      error("Vector4 can only be multiplied by a number", 2)
    end
    mt.__div = function(a, s) return new(a.x / s, a.y / s, a.z / s, a.w / s) end
    mt.__eq = function(a, b)
      local dx, dy, dz, dw = a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w
      return dx * dx + dy * dy + dz * dz + dw * dw < 9.99999944e-11
    end
    mt.__tostring = function(v) return format("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w) end

    getters.sqrMagnitude = function(v) return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w end
    getters.magnitude = function(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w) end

    function methods:Set(x, y, z, w) self.x, self.y, self.z, self.w = x or 0, y or 0, z or 0, w or 0 end
    function methods:Clone() return new(self.x, self.y, self.z, self.w) end

    function Vector4.Lerp(a, b, t)
      if t < 0 then t = 0 elseif t > 1 then t = 1 end
      return new(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t)
    end

    sgetters.zero = function() return new(0, 0, 0, 0) end
    sgetters.one = function() return new(1, 1, 1, 1) end
  )LUA");
}
