// Logging for scripts: Debug.Log, Debug.LogWarning and Debug.LogError write any value (as
// tostring shows it) to the engine log at information, warning and error level; print writes
// its arguments, tab-separated, at information level.
#include <string_view>

#include "engine/core/Log.h"
#include "script/ClassBuilder.h"

namespace {
struct DebugApi {};
}  // namespace

HOSTWERK_BIND_AS(DebugApi, "Debug") {
  cls.method("Log", [](std::string_view s) { engine::Log::Info(s); })
      .method("LogWarning", [](std::string_view s) { engine::Log::Warning(s); })
      .method("LogError", [](std::string_view s) { engine::Log::Error(s); })
      .script(R"LUA(
        local Debug = ...
        local tostring, select, concat = tostring, select, table.concat
        local info, warning, err = Debug.Log, Debug.LogWarning, Debug.LogError
        function Debug.Log(m) info(tostring(m)) end
        function Debug.LogWarning(m) warning(tostring(m)) end
        function Debug.LogError(m) err(tostring(m)) end
        function print(...)
          local n = select("#", ...)
          local parts = {}
          for i = 1, n do parts[i] = tostring((select(i, ...))) end
          info(concat(parts, "\t"))
        end
      )LUA");
}
