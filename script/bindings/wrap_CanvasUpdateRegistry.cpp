// The canvas update for scripts; its stages are CanvasUpdateRegistry.CanvasUpdate.
#include "engine/ui/CanvasUpdateRegistry.h"

#include "script/ClassBuilder.h"

// Binds two queries about a rebuild in progress, a call to force the update, and the stage
// numbers.
HOSTWERK_BIND_AS(engine::CanvasUpdateRegistry, "CanvasUpdateRegistry") {
  using engine::CanvasUpdateRegistry;
  // MaxUpdateValue is 5, one past LatePreRender at 4, so a loop over the stages must stop before
  // it.
  cls.method("IsRebuildingLayout", &CanvasUpdateRegistry::IsRebuildingLayout)
      .method("IsRebuildingGraphics", &CanvasUpdateRegistry::IsRebuildingGraphics)
      .method("ForceUpdateCanvases", &CanvasUpdateRegistry::ForceUpdateCanvases)
      .enumeration("CanvasUpdate", {{"Prelayout", 0}, {"Layout", 1}, {"PostLayout", 2}, {"PreRender", 3},
                                    {"LatePreRender", 4}, {"MaxUpdateValue", 5}});
}
