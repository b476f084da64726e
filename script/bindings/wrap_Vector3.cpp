// Vector3 for scripts. The arithmetic lives in the script itself: the JIT compiles it into the
// caller, where a native call per operation would cost a boundary crossing. It follows the
// engine's rules (tolerant equality, the normalising threshold).
#include "engine/math/Vector3.h"

#include "script/ClassBuilder.h"

// Defines Vector3 wholly in Lua, as tables with x, y and z under a shared metatable. Operators,
// getters and static functions go through the local constructor and return new vectors, so a
// result can be changed without touching its inputs. Only Set and the Normalize method write to an
// existing vector. The named directions are getters that build a new table per call, so changing
// one result does not alter a later read.
HOSTWERK_BIND_AS(engine::Vector3, "Vector3") {
  // Normalize exists twice: v:Normalize() changes v and returns nothing, Vector3.Normalize(v)
  // returns a new vector; both give zero for lengths up to 1e-5. Lerp clamps t, LerpUnclamped does
  // not: from x 0 to 10 at t 1.5 they give 10 and 15. MoveTowards from (0, 0, 0) to (10, 0, 0)
  // with maxDelta 4 scales the step by 0.4 and gives (4, 0, 0); within reach it returns a copy of
  // the target, so it never overshoots. The m == 0 test avoids a division by zero. Cross(right,
  // up) gives forward.
  cls.script(R"LUA(
    local Vector3, methods, getters, setters, mt, sgetters = ...
    local sqrt, setmetatable, type, format, error = math.sqrt, setmetatable, type, string.format, error

    local function new(x, y, z) return setmetatable({ x = x or 0, y = y or 0, z = z or 0 }, mt) end
    Vector3.New = new

    mt.__add = function(a, b) return new(a.x + b.x, a.y + b.y, a.z + b.z) end
    mt.__sub = function(a, b) return new(a.x - b.x, a.y - b.y, a.z - b.z) end
    mt.__unm = function(a) return new(-a.x, -a.y, -a.z) end
    mt.__mul = function(a, b)
      if type(a) == "number" then return new(b.x * a, b.y * a, b.z * a) end
      if type(b) == "number" then return new(a.x * b, a.y * b, a.z * b) end
      error("Vector3 can only be multiplied by a number", 2)
    end
    mt.__div = function(a, s) return new(a.x / s, a.y / s, a.z / s) end
    mt.__eq = function(a, b)
      local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
      return dx * dx + dy * dy + dz * dz < 9.99999944e-11
    end
    mt.__tostring = function(v) return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z) end

    local function magnitude(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end
    getters.magnitude = magnitude
    getters.sqrMagnitude = function(v) return v.x * v.x + v.y * v.y + v.z * v.z end
    getters.normalized = function(v)
      local m = magnitude(v)
      if m > 1e-5 then return new(v.x / m, v.y / m, v.z / m) end
      return new(0, 0, 0)
    end

    function methods:Set(x, y, z) self.x, self.y, self.z = x or 0, y or 0, z or 0 end
    function methods:Clone() return new(self.x, self.y, self.z) end
    function methods:Normalize()
      local m = magnitude(self)
      if m > 1e-5 then self.x, self.y, self.z = self.x / m, self.y / m, self.z / m
      else self.x, self.y, self.z = 0, 0, 0 end
    end

    local function clamp01(t) if t < 0 then return 0 elseif t > 1 then return 1 end return t end
    function Vector3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
    function Vector3.Cross(a, b)
      return new(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x)
    end
    function Vector3.Distance(a, b)
      local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
      return sqrt(dx * dx + dy * dy + dz * dz)
    end
    function Vector3.LerpUnclamped(a, b, t)
      return new(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
    end
    function Vector3.Lerp(a, b, t) return Vector3.LerpUnclamped(a, b, clamp01(t)) end
    function Vector3.Scale(a, b) return new(a.x * b.x, a.y * b.y, a.z * b.z) end
    function Vector3.Magnitude(v) return magnitude(v) end
    function Vector3.Normalize(v) return getters.normalized(v) end
    function Vector3.MoveTowards(cur, target, maxDelta)
      local dx, dy, dz = target.x - cur.x, target.y - cur.y, target.z - cur.z
      local m = sqrt(dx * dx + dy * dy + dz * dz)
      if m <= maxDelta or m == 0 then return new(target.x, target.y, target.z) end
      local k = maxDelta / m
      return new(cur.x + dx * k, cur.y + dy * k, cur.z + dz * k)
    end

    sgetters.zero = function() return new(0, 0, 0) end
    sgetters.one = function() return new(1, 1, 1) end
    sgetters.up = function() return new(0, 1, 0) end
    sgetters.down = function() return new(0, -1, 0) end
    sgetters.left = function() return new(-1, 0, 0) end
    sgetters.right = function() return new(1, 0, 0) end
    sgetters.forward = function() return new(0, 0, 1) end
    sgetters.back = function() return new(0, 0, -1) end
  )LUA");
}
