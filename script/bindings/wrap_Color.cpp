// Color for scripts; arithmetic in the script itself, following the engine's rules.
#include "engine/math/Color.h"

#include "script/ClassBuilder.h"

// Binds Color with members written in Lua: the chunk receives the class table, the metatable and
// the member tables as arguments and fills them in. A colour is a table with r, g, b and a, and
// arithmetic, Clone and Lerp return a new one.
HOSTWERK_BIND_AS(engine::Color, "Color") {
  // Missing channels become 0, but alpha becomes 1. Channels aren't clamped, only Lerp's t is:
  // New(1, 0, 0) + New(0, 1, 0) gives (1, 1, 0, 2). The named colours are built on each read, so
  // changing one leaves later reads intact.
  cls.script(R"LUA(
    local Color, methods, getters, setters, mt, sgetters = ...
    local setmetatable, type, format, error = setmetatable, type, string.format, error

    local function new(r, g, b, a) return setmetatable({ r = r or 0, g = g or 0, b = b or 0, a = a or 1 }, mt) end
    Color.New = new

    mt.__add = function(x, y) return new(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a) end
    mt.__sub = function(x, y) return new(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a) end
    mt.__mul = function(x, y)
      if type(x) == "number" then return new(y.r * x, y.g * x, y.b * x, y.a * x) end
      if type(y) == "number" then return new(x.r * y, x.g * y, x.b * y, x.a * y) end
      return new(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a)
    end
    mt.__eq = function(x, y) return x.r == y.r and x.g == y.g and x.b == y.b and x.a == y.a end
    mt.__tostring = function(c) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

    function methods:Clone() return new(self.r, self.g, self.b, self.a) end

    function Color.Lerp(x, y, t)
      if t < 0 then t = 0 elseif t > 1 then t = 1 end
      return new(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t)
    end

    sgetters.white = function() return new(1, 1, 1, 1) end
    sgetters.black = function() return new(0, 0, 0, 1) end
    sgetters.clear = function() return new(0, 0, 0, 0) end
  )LUA");
}
