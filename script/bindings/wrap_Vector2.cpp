// Vector2 for scripts; arithmetic in the script itself, following the engine's rules.
#include "engine/math/Vector2.h"

#include "script/ClassBuilder.h"

// Builds the whole Vector2 type in Lua: values are tables holding x and y that share one
// metatable, and no operation calls back into the engine. Operators, getters and static functions
// return fresh values or numbers and leave their operands alone; Set alone writes to an existing
// vector.
HOSTWERK_BIND_AS(engine::Vector2, "Vector2") {
  // Equality compares the squared distance with about 1e-10, so vectors closer than roughly
  // 0.00001 are equal: an x difference of 0.000005 gives 2.5e-11 and passes, 0.00002 gives 4e-10
  // and does not. A vector no longer than 1e-5 normalizes to zero, which avoids dividing by a tiny
  // length; (3, 4) has length 5 and gives (0.6, 0.8). Lerp clamps t to 0..1.
  cls.script(R"LUA(
    local Vector2, methods, getters, setters, mt, sgetters = ...
    local sqrt, setmetatable, type, format, error = math.sqrt, setmetatable, type, string.format, error

    local function new(x, y) return setmetatable({ x = x or 0, y = y or 0 }, mt) end
    Vector2.New = new

    mt.__add = function(a, b) return new(a.x + b.x, a.y + b.y) end
    mt.__sub = function(a, b) return new(a.x - b.x, a.y - b.y) end
    mt.__unm = function(a) return new(-a.x, -a.y) end
    mt.__mul = function(a, b)
      if type(a) == "number" then return new(b.x * a, b.y * a) end
      if type(b) == "number" then return new(a.x * b, a.y * b) end
      error("Vector2 can only be multiplied by a number", 2)
    end
    mt.__div = function(a, s) return new(a.x / s, a.y / s) end
    mt.__eq = function(a, b)
      local dx, dy = a.x - b.x, a.y - b.y
      return dx * dx + dy * dy < 9.99999944e-11
    end
    mt.__tostring = function(v) return format("(%.2f, %.2f)", v.x, v.y) end

    local function magnitude(v) return sqrt(v.x * v.x + v.y * v.y) end
    getters.magnitude = magnitude
    getters.sqrMagnitude = function(v) return v.x * v.x + v.y * v.y end
    getters.normalized = function(v)
      local m = magnitude(v)
      if m > 1e-5 then return new(v.x / m, v.y / m) end
      return new(0, 0)
    end

    function methods:Set(x, y) self.x, self.y = x or 0, y or 0 end
    function methods:Clone() return new(self.x, self.y) end

    function Vector2.Dot(a, b) return a.x * b.x + a.y * b.y end
    function Vector2.Distance(a, b)
      local dx, dy = a.x - b.x, a.y - b.y
      return sqrt(dx * dx + dy * dy)
    end
    function Vector2.Lerp(a, b, t)
      if t < 0 then t = 0 elseif t > 1 then t = 1 end
      return new(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)
    end
    function Vector2.Scale(a, b) return new(a.x * b.x, a.y * b.y) end

    sgetters.zero = function() return new(0, 0) end
    sgetters.one = function() return new(1, 1) end
    sgetters.up = function() return new(0, 1) end
    sgetters.down = function() return new(0, -1) end
    sgetters.left = function() return new(-1, 0) end
    sgetters.right = function() return new(1, 0) end
  )LUA");
}
